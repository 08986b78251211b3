// status's three reports: a monitoring plugin's lines, JSON lines, and
// Prometheus's text exposition format.

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "cli_status.h"
#include "history_record.h"
#include "history_text.h"

namespace quorlane {

using namespace std::chrono;

// Integer division truncates, and each unit starts only at two of it: 119 s gives "119 s", 120
// gives "2 min", 7199 gives "119 min", 7200 gives "2 h", and 172800 gives "2 days". A negative
// duration falls into the seconds branch.
std::string statusDuration(seconds d) {
    const long long s = d.count();
    if (s < 120) return std::to_string(s) + " s";
    if (s < 2 * 3600) return std::to_string(s / 60) + " min";
    if (s < 2 * 86400) return std::to_string(s / 3600) + " h";
    return std::to_string(s / 86400) + " days";
}

namespace {

// Only exactly 1 takes the singular, so 0 reads "0 clocks".
std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string ago(seconds d) { return statusDuration(d) + " ago"; }

// A performance datum: 'label'=value[unit];warn;crit;min (U when not known).
// The thresholds are the plugins' ranges: "N" alerts above N, "N:" below N.
std::string perfdatum(const std::string& name, std::optional<long long> value, const char* unit,
                      const std::string& warn, const std::string& crit) {
    // A label holds no quote or equals sign.
    std::string label = name;
    // Only quotes and equals signs are replaced; blanks, as in "studio sync_age", stay inside the
    // quotes.
    for (char& ch : label)
        if (ch == '\'' || ch == '=') ch = '_';
    // An unknown value is "U" with no unit, and the minimum field is always 0. For example:
    // 'sync_age'=3600s;7200;;0.
    std::string text = "'" + label + "'=" + (value ? std::to_string(*value) + unit : std::string("U"));
    return text + ";" + warn + ";" + crit + ";0";
}

// The largest of the values that are known; none when one is not (a clock never synced).
std::optional<long long> oldest(const std::vector<ClockStatus>& clocks, std::optional<seconds> (ClockStatus::*age)() const) {
    // Starting at 0 means an empty clock list gives 0, not none.
    long long worst = 0;
    for (const ClockStatus& c : clocks) {
        const std::optional<seconds> a = (c.*age)();
        // A single clock without an age makes the whole value unknown, because the oldest can then
        // not be told.
        if (!a) return std::nullopt;
        worst = std::max(worst, (long long)a->count());
    }
    return worst;
}

std::optional<long long> fewestDstDays(const std::vector<ClockStatus>& clocks) {
    // Unlike oldest, an empty list gives none here.
    std::optional<long long> fewest;
    for (const ClockStatus& c : clocks) {
        if (!c.dstDays) return std::nullopt;
        fewest = fewest ? std::min(*fewest, (long long)*c.dstDays) : *c.dstDays;
    }
    return fewest;
}

std::string perfdata(const std::vector<ClockStatus>& clocks, int dstCriticalDays) {
    // The warning field uses the smallest per-clock threshold, in seconds: thresholds of 120 min
    // and 60 min give "3600". With no clocks the field stays blank.
    const auto shortestWarning = [&] {
        minutes m = minutes::max();
        for (const ClockStatus& c : clocks) m = std::min(m, c.syncWarning);
        return m == minutes::max() ? std::string() : std::to_string(seconds(m).count());
    };
    // "30:" alerts when the value falls below 30 days, following the range notation described
    // above perfdatum.
    const std::string crit = std::to_string(dstCriticalDays) + ":";
    std::string text = perfdatum("sync_age", oldest(clocks, &ClockStatus::syncAge), "s", shortestWarning(), "") + " " +
                       perfdatum("send_age", oldest(clocks, &ClockStatus::sendAge), "s", "", "") + " " +
                       perfdatum("dst_days", fewestDstDays(clocks), "", "", crit);
    // With a single clock the totals already are that clock's values, so per-clock data, labelled
    // with the clock's name, is added only from two clocks on.
    if (clocks.size() < 2) return text;
    for (const ClockStatus& c : clocks) {
        const auto count = [](std::optional<seconds> s) { return s ? std::optional<long long>(s->count()) : std::nullopt; };
        text += " " + perfdatum(c.name + " sync_age", count(c.syncAge()), "s", std::to_string(seconds(c.syncWarning).count()), "") +
                " " + perfdatum(c.name + " dst_days", c.dstDays ? std::optional<long long>(*c.dstDays) : std::nullopt, "", "", crit);
    }
    return text;
}

// When all is OK the summary gives the count and the oldest sync age, and leaves the age out if
// any clock never synced. Otherwise it names only the clocks that are not OK, as "NAME: REASON,
// REASON; NAME: REASON".
std::string summary(const std::vector<ClockStatus>& clocks, Health worst) {
    if (worst == Health::Ok) {
        std::string text = plural(clocks.size(), "clock", "clocks") + " loaded";
        if (const std::optional<long long> age = oldest(clocks, &ClockStatus::syncAge))
            text += ", synced " + ago(seconds{*age});
        return text;
    }
    std::string text;
    for (const ClockStatus& c : clocks) {
        if (c.health == Health::Ok) continue;
        std::string what;
        for (const std::string& w : c.why) what += (what.empty() ? "" : ", ") + w;
        text += (text.empty() ? "" : "; ") + c.name + ": " + what;
    }
    return text;
}

std::string recordLine(const HistoryRecord& r, sys_seconds now) {
    // A record stamped later than now is clamped to "0 s ago" instead of showing a negative age.
    return formatRecordTimeFull(r.time) + ", " + recordOutcomeName(r.outcome) + " (" +
           ago(std::max(seconds{0}, now - floor<seconds>(r.time))) + ")";
}

}  // namespace

// The first line holds the worst health, the summary and, after "|", the performance data. The
// lines after it are per clock and prefixed with the clock's name.
void writePluginReport(std::ostream& out, const std::vector<ClockStatus>& clocks, int dstCriticalDays) {
    Health worst = Health::Ok;
    for (const ClockStatus& c : clocks) worst = worseHealth(worst, c.health);
    out << "QUORLANE " << healthName(worst) << " - " << summary(clocks, worst) << " | " << perfdata(clocks, dstCriticalDays)
        << '\n';
    for (const ClockStatus& c : clocks) {
        const std::string p = c.name + ": ";
        // A clock with reasons gets them in parentheses, as "studio: WARNING (REASON, REASON),
        // FILE".
        out << p << healthName(c.health) << (c.why.empty() ? "" : " (") ;
        for (std::size_t i = 0; i < c.why.size(); ++i) out << (i ? ", " : "") << c.why[i];
        out << (c.why.empty() ? "" : ")") << ", " << c.settings << '\n';
        // A clock that could not be read gets only its health line, because the remaining lines
        // come from its load state.
        if (!c.problem.empty()) continue;
        out << p << c.load.text() << '\n';
        out << p << "last Send: " << (c.load.lastSend ? recordLine(*c.load.lastSend, c.now) : "none") << '\n';
        out << p << "last Sync: " << (c.load.lastSync ? recordLine(*c.load.lastSync, c.now) : "none") << '\n';
        if (c.dstDays) out << p << "DST dates held to the end of " << c.dstLastYear << " (" << *c.dstDays << " days)\n";
        out << p << "time-zone data " << c.tzdataNow;
        if (!c.tzdataLoaded.empty()) out << ", loaded with " << c.tzdataLoaded;
        out << '\n';
    }
    // Only the first clock's host-clock state is printed.
    if (!clocks.empty()) out << "host clock: " << hostClockSyncName(clocks.front().host.sync) << '\n';
}

namespace {

std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char ch : text) {
        switch (ch) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\n': quoted += "\\n"; break;
        case '\t': quoted += "\\t"; break;
        case '\r': quoted += "\\r"; break;
        default:
            if ((unsigned char)ch < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(ch));
                quoted += escaped;
            } else {
                quoted += ch;
            }
        }
    }
    return quoted + "\"";
}

// A missing record is JSON null. When the record is present, `age` is read as well, so the
// caller's age must be set whenever the record is.
std::string jsonRecord(const std::optional<HistoryRecord>& r, std::optional<seconds> age) {
    if (!r) return "null";
    return std::string("{\"time\":") + jsonString(formatUtcMillis(r->time)) +
           ",\"outcome\":" + jsonString(recordOutcomeName(r->outcome)) + ",\"age_seconds\":" + std::to_string(age->count()) +
           "}";
}

const char* verdictName(LoadState::Verdict verdict) {
    switch (verdict) {
    case LoadState::Verdict::Matches: return "matches";
    case LoadState::Verdict::NeverLoaded: return "never loaded";
    case LoadState::Verdict::LastIncomplete: return "last send incomplete";
    case LoadState::Verdict::NewYear: return "new year";
    case LoadState::Verdict::Changed: return "changed";
    }
    // This is reached only by a value that is none of the enumerators.
    return "unknown";
}

}  // namespace

void writeJsonReport(std::ostream& out, const std::vector<ClockStatus>& clocks) {
    for (const ClockStatus& c : clocks) {
        out << "{\"clock\":" << jsonString(c.name) << ",\"settings\":" << jsonString(c.settings)
            << ",\"status\":" << jsonString(healthName(c.health)) << ",\"why\":[";
        for (std::size_t i = 0; i < c.why.size(); ++i) out << (i ? "," : "") << jsonString(c.why[i]);
        out << "]";
        // An unreadable clock's object carries only clock, settings, status, why and host_clock.
        if (c.problem.empty()) {
            out << ",\"load\":" << jsonString(verdictName(c.load.verdict)) << ",\"load_text\":" << jsonString(c.load.text())
                << ",\"last_send\":" << jsonRecord(c.load.lastSend, c.sendAge())
                << ",\"last_sync\":" << jsonRecord(c.load.lastSync, c.syncAge())
                << ",\"sync_warning_seconds\":" << seconds(c.syncWarning).count()
                << ",\"dst_days\":" << (c.dstDays ? std::to_string(*c.dstDays) : "null")
                << ",\"dst_last_year\":" << (c.dstDays ? std::to_string(c.dstLastYear) : "null")
                << ",\"tzdata\":" << jsonString(c.tzdataNow)
                << ",\"tzdata_loaded\":" << (c.tzdataLoaded.empty() ? "null" : jsonString(c.tzdataLoaded));
        }
        out << ",\"host_clock\":" << jsonString(hostClockSyncName(c.host.sync)) << "}\n";
    }
}

namespace {

// Prometheus label values need only backslash, double quote and newline escaped.
std::string labelValue(const std::string& text) {
    std::string escaped;
    for (const char ch : text) {
        if (ch == '\\') escaped += "\\\\";
        else if (ch == '"') escaped += "\\\"";
        else if (ch == '\n') escaped += "\\n";
        else escaped += ch;
    }
    return escaped;
}

// One metric: its HELP and TYPE lines, then a sample a clock that has a value.
void metric(std::ostream& out, const char* name, const char* help, const std::vector<ClockStatus>& clocks,
            std::optional<long long> (*value)(const ClockStatus&), std::string (*extraLabels)(const ClockStatus&) = nullptr) {
    // HELP and TYPE are written even when no clock has a value. A clock whose value is none gets
    // no sample rather than a zero.
    out << "# HELP " << name << ' ' << help << "\n# TYPE " << name << " gauge\n";
    for (const ClockStatus& c : clocks) {
        const std::optional<long long> v = value(c);
        if (!v) continue;
        // extraLabels follows the clock label directly, so its text must begin with a comma.
        out << name << "{clock=\"" << labelValue(c.name) << '"' << (extraLabels ? extraLabels(c) : std::string()) << "} "
            << *v << '\n';
    }
}

// A constant 1 for each readable clock, so that an info metric carries its facts in labels.
std::optional<long long> readable(const ClockStatus& c) {
    return c.problem.empty() ? std::optional<long long>(1) : std::nullopt;
}

}  // namespace

std::string prometheusReport(const std::vector<ClockStatus>& clocks) {
    std::ostringstream out;
    using V = std::optional<long long>;
    // The sample is the Health enumerator's number, 0 to 3.
    metric(out, "quorlane_status", "The clock's state as a monitoring plugin says it: 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.",
           clocks, [](const ClockStatus& c) { return V(int(c.health)); });
    // An unreadable clock gets no sample, not 0, so "not loaded" is never confused with "not
    // known".
    metric(out, "quorlane_loaded", "1 when the clock holds what Send would transmit now, as far as the history tells.",
           clocks, [](const ClockStatus& c) { return c.problem.empty() ? V(c.load.matches() ? 1 : 0) : std::nullopt; });
    metric(out, "quorlane_last_send_timestamp_seconds", "When the clock's last Send ended, whole or not (Unix time).",
           clocks, [](const ClockStatus& c) {
               return c.load.lastSend ? V(floor<seconds>(c.load.lastSend->time).time_since_epoch().count()) : std::nullopt;
           });
    metric(out, "quorlane_last_send_complete", "1 when the clock's last Send was acknowledged whole.", clocks,
           [](const ClockStatus& c) { return c.load.lastSend ? V(c.load.lastSend->completeSend() ? 1 : 0) : std::nullopt; });
    metric(out, "quorlane_last_sync_timestamp_seconds", "When the clock's time was last set (Unix time).", clocks,
           [](const ClockStatus& c) {
               return c.load.lastSync ? V(floor<seconds>(c.load.lastSync->time).time_since_epoch().count()) : std::nullopt;
           });
    metric(out, "quorlane_sync_age_seconds", "Seconds since the clock's time was last set.", clocks,
           [](const ClockStatus& c) { return c.syncAge() ? V(c.syncAge()->count()) : std::nullopt; });
    metric(out, "quorlane_sync_warning_seconds", "How long without a Sync makes a warning.", clocks,
           [](const ClockStatus& c) { return c.problem.empty() ? V(seconds(c.syncWarning).count()) : std::nullopt; });
    metric(out, "quorlane_dst_held_seconds", "Seconds from now to the end of the DST dates the clock holds.", clocks,
           [](const ClockStatus& c) {
               // Days are turned into seconds: 30 days gives 2592000.
               return c.dstDays ? V(seconds(days(*c.dstDays)).count()) : std::nullopt;
           });
    metric(out, "quorlane_host_clock_synchronised", "1 when the host clock is synchronised, 0 when it is not.", clocks,
           [](const ClockStatus& c) { return c.host.known() ? V(c.host.unsynchronised() ? 0 : 1) : std::nullopt; });
    metric(out, "quorlane_tzdata_info", "The time-zone data's release now and that of the clock's load.", clocks, readable,
           [](const ClockStatus& c) {
               // A clock with no recorded load still gets the label, as loaded="".
               return ",tzdata=\"" + labelValue(c.tzdataNow) + "\",loaded=\"" + labelValue(c.tzdataLoaded) + '"';
           });
    return out.str();
}

}  // namespace quorlane
