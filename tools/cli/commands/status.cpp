// status: gathers, for each clock, what the history says it holds, its last
// Send and Sync, how far ahead its DST dates reach and the time-zone data,
// and judges it as a monitoring plugin would.

#include "cli_status.h"

#include <charconv>
#include <ostream>

#include "city_list.h"
#include "cli.h"
#include "cli_clocks.h"
#include "cli_command.h"
#include "cli_options.h"
#include "clock_list.h"
#include "command_history.h"
#include "device_commands.h"
#include "device_settings.h"
#include "history_file.h"
#include "history_text.h"
#include "profile.h"
#include "zone_folder.h"

namespace quorlane {

using namespace std::chrono;

// Unknown, and any value outside the four named ones, print "UNKNOWN".
const char* healthName(Health health) {
    switch (health) {
    case Health::Ok: return "OK";
    case Health::Warning: return "WARNING";
    case Health::Critical: return "CRITICAL";
    case Health::Unknown: break;
    }
    return "UNKNOWN";
}

// Ranks Ok < Warning < Unknown < Critical. On equal ranks it returns a. For example,
// worseHealth(Critical, Unknown) gives Critical and worseHealth(Ok, Warning) gives Warning.
Health worseHealth(Health a, Health b) {
    // What a clock that cannot be read hides is less sure than a clock known to be wrong.
    const auto rank = [](Health h) {
        switch (h) {
        case Health::Ok: return 0;
        case Health::Warning: return 1;
        case Health::Unknown: return 2;
        case Health::Critical: break;
        }
        return 3;
    };
    return rank(a) >= rank(b) ? a : b;
}

namespace {

std::optional<seconds> ageOf(const std::optional<HistoryRecord>& record, sys_seconds now) {
    if (!record) return std::nullopt;
    // The record's time is floored to whole seconds. A record at 12:00:30.7 read at 12:05:00 is
    // 270 s old.
    const seconds age = now - floor<seconds>(record->time);
    return age < seconds{0} ? seconds{0} : age;  // a record from a clock set back since
}

// Time-zone data releases ("2024a", "2025b") sort as text; unknown ones not at all.
bool newerRelease(const std::string& now, const std::string& then) {
    // Without both versions known, no warning is given.
    if (now.empty() || then.empty() || now == "unknown" || then == "unknown") return false;
    // Equal lengths compare as text, so "2025a" beats "2024b". A longer name is newer only if its
    // year is not earlier, so "2024aa" beats "2024z" but "2024z" never beats "2024aa".
    return now.size() == then.size() ? now > then : now.size() > then.size() && now.substr(0, 4) >= then.substr(0, 4);
}

}  // namespace

// Both ages are measured against s.now, the one instant taken when the status was gathered.
std::optional<seconds> ClockStatus::sendAge() const { return ageOf(load.lastSend, now); }
std::optional<seconds> ClockStatus::syncAge() const { return ageOf(load.lastSync, now); }

// judge resets health and reasons, so it can run again on the same status. Each finding both
// worsens health and adds one reason, so several can accumulate. An unreadable clock stops at
// UNKNOWN because its other fields were never filled.
void judge(ClockStatus& s, int dstCriticalDays) {
    s.why.clear();
    s.health = Health::Ok;
    const auto found = [&](Health h, std::string what) {
        s.health = worseHealth(s.health, h);
        s.why.push_back(std::move(what));
    };
    if (!s.problem.empty()) {
        found(Health::Unknown, s.problem);
        return;
    }
    if (!s.load.matches()) found(Health::Critical, s.load.shortReason());
    // Without a complete Send, dstDays is unset and this check is skipped. With a threshold of 30,
    // 12 days gives "run out in 12 days", and 0 or fewer gives "have run out".
    if (s.dstDays && *s.dstDays < dstCriticalDays)
        found(Health::Critical, *s.dstDays <= 0 ? "its DST dates have run out"
                                                : "its DST dates run out in " + std::to_string(*s.dstDays) + " days");
    // The comparison is strict: an age exactly equal to the threshold is not a warning.
    if (const std::optional<seconds> age = s.syncAge(); !age) found(Health::Warning, "never synced");
    else if (*age > s.syncWarning) found(Health::Warning, "no Sync for " + statusDuration(*age));
    if (s.host.unsynchronised()) found(Health::Warning, "the host clock is not synchronised");
    if (newerRelease(s.tzdataNow, s.tzdataLoaded))
        found(Health::Warning, "newer time-zone data (" + s.tzdataNow + ") than the load (" + s.tzdataLoaded + ")");
}

namespace {

// Used when timed sync is off or its period is not positive. The default warning threshold is then
// twice this, 48 h.
constexpr minutes kDefaultSyncPeriod = hours{24};

// The options, or the usage problem they have.
struct StatusOptions {
    StatusThresholds thresholds;
    // An empty problem means the thresholds may be used. When both options are wrong, only the
    // later message is kept.
    std::string problem;
};

std::optional<long long> wholeNumber(const std::string& text) {
    long long value = 0;
    // from_chars must consume the whole text. "5m", " 5", "+5", empty text and values past the
    // range of long long all give nothing, and so do negatives.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

StatusOptions readOptions(const Arguments& arguments) {
    StatusOptions options;
    if (const std::string* given = arguments.value("--sync-warning")) {
        const std::optional<long long> m = wholeNumber(*given);
        // Zero is refused, as is anything over 100 years of minutes (52,704,000).
        if (!m || *m == 0 || *m > 100LL * 366 * 24 * 60)
            options.problem = "--sync-warning takes a number of minutes, not '" + *given + "'";
        else options.thresholds.syncWarning = minutes{*m};
    }
    if (const std::string* given = arguments.value("--dst-critical")) {
        const std::optional<long long> d = wholeNumber(*given);
        // Zero is accepted; then only a negative day count is CRITICAL.
        if (!d || *d > 366 * kDstYears) options.problem = "--dst-critical takes a number of days, not '" + *given + "'";
        else options.thresholds.dstCriticalDays = int(*d);
    }
    // Only a bare --prometheus clashes with --json, because both would print on standard output.
    // --prometheus=FILE goes to the file alongside JSON.
    if (arguments.has("--json") && arguments.has("--prometheus") && arguments.value("--prometheus")->empty())
        options.problem = "--json and --prometheus print different reports; give one";
    return options;
}

ClockStatus gather(const std::string& name, const Profile& profile, const std::string& device, const CliEnv& env,
                   const HistoryRead& history, const StatusThresholds& thresholds) {
    ClockStatus s;
    s.name = name;
    const ClockKey key = clockKeyOf(profile, device);
    s.settings = key.settings;
    s.now = env.clock.nowUtc();
    s.host = env.clock.hostClockState();
    // The load is compared with the messages Send would build now, from the current Display list
    // and the host's local year.
    s.load = loadStateOf(history.records, key, sendMessages(profile, env.clock, displayNames(profile)),
                         env.clock.localYear());
    s.tzdataNow = timeZoneDataVersion();
    // Set only after a complete Send with a known first year. A first year Y gives dates through Y
    // + kDstYears - 1, and the count runs in local days from today to the 1st of January of the
    // following year.
    if (s.load.lastSend && s.load.lastSend->completeSend() && s.load.lastSend->firstYear != 0) {
        s.dstLastYear = s.load.lastSend->firstYear + kDstYears - 1;
        const local_days today = floor<days>(env.clock.nowLocal());
        const local_days end{year{s.dstLastYear + 1} / January / 1};
        s.dstDays = int((end - today).count());
        // Left empty otherwise, which keeps newerRelease from warning.
        s.tzdataLoaded = s.load.lastSend->tzdata;
    }
    const AutoSyncSettings timed = AutoSyncSettings::read(profile);
    const minutes period = timed.on && timed.periodMinutes > 0 ? minutes{timed.periodMinutes} : kDefaultSyncPeriod;
    // An explicit --sync-warning wins. Otherwise timed sync every 60 minutes gives a threshold of
    // 120 minutes.
    s.syncWarning = thresholds.syncWarning ? *thresholds.syncWarning : 2 * period;
    judge(s, thresholds.dstCriticalDays);
    return s;
}

ClockStatus unreadable(const std::string& name, const std::string& settings, const std::string& problem,
                       const CliEnv& env) {
    ClockStatus s;
    s.name = name;
    s.settings = settings;
    s.problem = problem;
    s.now = env.clock.nowUtc();
    s.host = env.clock.hostClockState();
    // The threshold does not matter here: a non-empty problem makes judge return UNKNOWN before
    // any DST check.
    judge(s, 0);
    return s;
}

// Wrong options are UNKNOWN to monitoring, not a clock's CRITICAL.
int refused(CliEnv& env, const std::string& problem) {
    usageError(env.err, problem);
    return int(Health::Unknown);
}

// Skipped lines are only warned about, and the readable records are still used. A read error is
// left in read.error for the caller to turn into UNKNOWN clocks.
HistoryRead readHistory(const CliEnv& env) {
    HistoryRead read = HistoryFile(env.historyFile).read();
    if (read.skipped > 0) env.err << "warning: " << skippedLinesText(env.historyFile.string(), read.skipped) << '\n';
    return read;
}

// The report in the form asked for; the exit status is the plugin's.
int report(CliEnv& env, const std::vector<ClockStatus>& clocks, const Arguments& arguments, const StatusOptions& options) {
    // With no clocks, the worst stays OK.
    Health worst = Health::Ok;
    for (const ClockStatus& c : clocks) worst = worseHealth(worst, c.health);
    if (const std::string* file = arguments.value("--prometheus")) {
        const std::string text = prometheusReport(clocks);
        // A bare --prometheus prints only the Prometheus text; no plugin or JSON report follows.
        if (file->empty()) {
            env.out << text;
            return int(worst);
        }
        // A failed write raises the exit status to at least UNKNOWN (CRITICAL stays). The plugin
        // or JSON report is still printed.
        if (WriteResult written = writeFileAtomically(*file, text); !written) {
            env.err << "quorlane-cli: the Prometheus file was not written: " << written.error << '\n';
            worst = worseHealth(worst, Health::Unknown);
        }
    }
    if (arguments.has("--json")) writeJsonReport(env.out, clocks);
    else writePluginReport(env.out, clocks, options.thresholds.dstCriticalDays);
    return int(worst);
}

int statusOfClock(ClockContext& context, const Arguments& arguments) {
    const StatusOptions options = readOptions(arguments);
    if (!options.problem.empty()) return refused(context.env, options.problem);
    const HistoryRead history = readHistory(context.env);
    // A history that cannot be read still yields a report: this clock is UNKNOWN with the read
    // error as its reason.
    const std::string name = clockName(context.profile.path());
    ClockStatus status =
        history.error.empty()
            ? gather(name, context.profile, context.device, context.env, history, options.thresholds)
            : unreadable(name, clockKeyOf(context.profile).settings, history.error, context.env);
    return report(context.env, {status}, arguments, options);
}

int statusOfClocks(ClocksContext& context, const Arguments& arguments) {
    const StatusOptions options = readOptions(arguments);
    if (!options.problem.empty()) return refused(context.env, options.problem);
    // The history is read once and judged separately for each clock.
    const HistoryRead history = readHistory(context.env);
    std::vector<ClockStatus> clocks;
    for (const ClockFile& clock : context.clocks) {
        const std::string file = clock.location.path.string();
        if (std::string problem = settingsProblem(clock.location); !problem.empty()) {
            // Only the first line of the settings problem is kept, so each clock's reason stays on
            // one line.
            clocks.push_back(unreadable(clock.name, file, problem.substr(0, problem.find('\n')), context.env));
            continue;
        }
        if (!history.error.empty()) {
            // With an unreadable history, every clock whose settings file is readable is UNKNOWN,
            // with the same reason.
            clocks.push_back(unreadable(clock.name, file, history.error, context.env));
            continue;
        }
        Profile profile(clock.location.path);
        clock.location.prepare(profile);
        profile.setCodePage(context.options.codePage);
        const Profile::View view(profile);
        clocks.push_back(gather(clock.name, profile, context.options.device, context.env, history, options.thresholds));
    }
    return report(context.env, clocks, arguments, options);
}

}  // namespace

Command statusCommand() {
    return {.name = "status",
            .arguments = {Argument::flag("--json"), Argument::flagWithOptionalValue("--prometheus", "FILE"),
                          Argument::flagWithValue("--sync-warning", "MINUTES"),
                          Argument::flagWithValue("--dst-critical", "DAYS")},
            .description =
                "  Says for each clock whether it holds what Send would transmit now (from the\n"
                "  history), its last Send and Sync and how long ago, the host clock's state, how\n"
                "  many days of DST dates it holds ahead and the time-zone data's version; as a\n"
                "  monitoring plugin: the first line 'QUORLANE OK - ...' with performance data,\n"
                "  and the exit status 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN. CRITICAL: a clock\n"
                "  does not hold what Send would transmit now, its last Send did not finish, or\n"
                "  it holds DST dates for fewer than --dst-critical DAYS (30). WARNING: no Sync\n"
                "  for --sync-warning MINUTES (twice the timed-sync period, or two days), the\n"
                "  host clock not synchronised, newer time-zone data than the load. UNKNOWN: a\n"
                "  settings file or the history cannot be read. --json prints one JSON object a\n"
                "  clock; --prometheus prints Prometheus's text format, and --prometheus=FILE\n"
                "  replaces FILE with it whole (for node-exporter's textfile collector).\n",
            .handler = statusOfClock,
            .severalClocks = statusOfClocks,
            .onSeveralClocks = "status reports on all in one"};
}

}  // namespace quorlane
