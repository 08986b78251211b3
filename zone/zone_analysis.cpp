#include "zone_analysis.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "dst_rule.h"

namespace quorlane {

namespace {

using namespace std::chrono;

// A change of the zone's offset that moves into or out of daylight-saving
// time. Forward (the offset grows) is a start, backward an end; the direction
// decides rather than the database's DST flag, so zones whose "daylight" time
// is the winter one (a negative DST) still read as a forward summer change.
struct Change {
    local_seconds wall;  // the wall time just before the change: standard for a start, daylight for an end
    int before = 0;      // offsets from UTC in seconds
    int after = 0;
    bool start() const { return after > before; }
};

struct WallTime {
    year_month_day date;
    int hour = 0;
    int minute = 0;
};

WallTime splitWall(local_seconds wall) {
    const auto day = floor<days>(wall);
    const hh_mm_ss tod{wall - day};
    return {year_month_day{day}, int(tod.hours().count()), int(tod.minutes().count())};
}

int yearOf(local_seconds wall) { return int(year_month_day{floor<days>(wall)}.year()); }

QDateTime utcMidnight(int year) { return QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::UTC); }

std::string dateText(local_seconds wall) {
    const WallTime w = splitWall(wall);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.4d-%.2u-%.2u %.2d:%.2d", int(w.date.year()), unsigned(w.date.month()),
                  unsigned(w.date.day()), w.hour, w.minute);
    return buffer;
}

// The zone's DST changes over the ten years (with two days' margin on either
// side, since wall-clock years begin at different instants in different zones).
std::vector<Change> dstChanges(const QTimeZone& zone, int startYear, std::vector<std::string>& notes) {
    std::vector<Change> changes;
    const auto transitions =
        zone.transitions(utcMidnight(startYear).addDays(-2), utcMidnight(startYear + kZoneYears).addDays(2));
    for (const QTimeZone::OffsetData& t : transitions) {
        const QDateTime justBefore = t.atUtc.addSecs(-1);
        const int before = zone.offsetFromUtc(justBefore);
        if (before == t.offsetFromUtc) continue;  // only the abbreviation changed
        const local_seconds wall{seconds(t.atUtc.toSecsSinceEpoch() + before)};
        if (zone.daylightTimeOffset(justBefore) == 0 && t.daylightTimeOffset == 0) {
            notes.push_back("The zone's standard offset changes from " + formatOffset(before / 60) + " to " +
                            formatOffset(t.offsetFromUtc / 60) + " on " + dateText(wall) + ".");
            continue;
        }
        changes.push_back({wall, before, t.offsetFromUtc});
    }
    return changes;
}

void setHalf(YearEntry& entry, bool start, const WallTime& w) {
    const int month = int(unsigned(w.date.month())), day = int(unsigned(w.date.day()));
    if (start) {
        entry.startMonth = month, entry.startDay = day, entry.startHour = w.hour, entry.startMinute = w.minute;
    } else {
        entry.endMonth = month, entry.endDay = day, entry.endHour = w.hour, entry.endMinute = w.minute;
    }
}

// The ten years' entries from the changes: the first start and the first end
// of each calendar year; a missing half keeps January 1, 00:00.
std::vector<ZoneYear> yearsFromChanges(const std::vector<Change>& changes, int startYear,
                                       std::vector<std::string>& notes) {
    std::vector<ZoneYear> years;
    for (int y = startYear; y < startYear + kZoneYears; ++y) {
        ZoneYear zy{y, YearEntry{}, false, false};
        int starts = 0, ends = 0;
        for (const Change& c : changes) {
            if (yearOf(c.wall) != y) continue;
            int& count = c.start() ? starts : ends;
            if (count++ == 0) setHalf(zy.entry, c.start(), splitWall(c.wall));
        }
        zy.hasStart = starts > 0;
        zy.hasEnd = ends > 0;
        if (starts > 1 || ends > 1)
            notes.push_back(std::to_string(y) + " has more than one daylight-saving period; the entry keeps the "
                                                "first start and the first end.");
        years.push_back(zy);
    }
    return years;
}

// Which week indices (0-3: first to fourth, 4: last) name `date`'s weekday
// in its month.
std::array<bool, 5> weekIndices(const year_month_day& date) {
    std::array<bool, 5> result{};
    const unsigned day = unsigned(date.day());
    const unsigned nth = (day - 1) / 7;
    if (nth <= 3) result[nth] = true;
    const unsigned lastDay = unsigned(year_month_day_last{date.year(), month_day_last{date.month()}}.day());
    if (day + 7 > lastDay) result[4] = true;
    return result;
}

// The weekday rule boundary that matches most years; `fits` when it matches all.
RuleBoundary fitBoundary(const std::vector<WallTime>& times, bool& fits) {
    const WallTime& first = times.front();
    RuleBoundary boundary;
    boundary.day.weekday = int(weekday{sys_days{first.date}}.c_encoding());
    boundary.day.month = int(unsigned(first.date.month())) - 1;
    boundary.hour = first.hour;
    boundary.minute = first.minute;
    std::array<int, 5> votes{};
    for (const WallTime& w : times) {
        const bool same = int(weekday{sys_days{w.date}}.c_encoding()) == boundary.day.weekday &&
                          int(unsigned(w.date.month())) - 1 == boundary.day.month && w.hour == boundary.hour &&
                          w.minute == boundary.minute;
        if (!same) {
            fits = false;
            continue;
        }
        const auto indices = weekIndices(w.date);
        for (int i = 0; i < 5; ++i) votes[i] += indices[i] ? 1 : 0;
    }
    // The most votes wins; between equals "Last" and later weeks are preferred.
    int best = 4;
    for (int i = 4; i >= 0; --i)
        if (votes[i] > votes[best]) best = i;
    boundary.day.week = best;
    if (votes[best] != int(times.size())) fits = false;
    return boundary;
}

std::string ruleText(const RuleBoundary& b) {
    static const char* const weeks[] = {"first", "second", "third", "fourth", "last"};
    static const char* const weekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%s %s of %s at %.2d:%.2d", weeks[b.day.week], weekdays[b.day.weekday],
                  months[b.day.month], b.hour, b.minute);
    return buffer;
}

// Fits a weekday rule to the years' dates and, when one fits, checks it with
// the rule evaluation the rest of the program uses.
void fitRule(ZoneAnalysis& a) {
    std::vector<WallTime> starts, ends;
    bool fits = true;
    for (const ZoneYear& y : a.years) {
        if (!y.hasStart || !y.hasEnd) {
            fits = false;
            continue;
        }
        const YearEntry& e = y.entry;
        starts.push_back({year{y.year} / e.startMonth / e.startDay, e.startHour, e.startMinute});
        ends.push_back({year{y.year} / e.endMonth / e.endDay, e.endHour, e.endMinute});
    }
    if (starts.empty()) {
        a.notes.push_back("No year has both a start and an end of daylight-saving time.");
        return;
    }
    a.rule.start = fitBoundary(starts, fits);
    a.rule.end = fitBoundary(ends, fits);
    if (fits) {
        const std::string rule = a.rule.format();
        for (const ZoneYear& y : a.years) fits = fits && evaluateRule(rule, y.year) == y.entry.format();
    }
    a.ruleFits = fits;
    a.rule.useRules = fits ? 1 : 0;
    if (!fits)
        a.notes.push_back("No weekday rule gives the zone's dates in every year (the nearest: from the " +
                          ruleText(a.rule.start) + " to the " + ruleText(a.rule.end) +
                          "); the year entries are taken from the zone's transitions.");
}

// The standard offset and the advance, from the first start (or, without
// DST, the offset at the beginning of the first year); a change that differs
// is noted, since a city has one of each.
void setOffsets(ZoneAnalysis& a, const QTimeZone& zone, const std::vector<Change>& changes) {
    const auto firstStart = std::find_if(changes.begin(), changes.end(), [](const Change& c) { return c.start(); });
    if (firstStart == changes.end()) {
        a.standardOffsetMinutes = zone.offsetFromUtc(utcMidnight(a.startYear)) / 60;
        return;
    }
    const int standard = firstStart->before, daylight = firstStart->after;
    a.standardOffsetMinutes = standard / 60;
    a.advanceMinutes = (daylight - standard) / 60;
    for (const Change& c : changes) {
        const bool same = c.start() ? c.before == standard && c.after == daylight
                                    : c.before == daylight && c.after == standard;
        if (!same) {
            a.notes.push_back("On " + dateText(c.wall) + " the zone changes from " + formatOffset(c.before / 60) +
                              " to " + formatOffset(c.after / 60) + ", which differs from its usual " +
                              formatOffset(a.standardOffsetMinutes) + " and advance.");
            break;
        }
    }
}

}  // namespace

Attr ZoneAnalysis::attr() const {
    Attr attr;
    attr.sign = standardOffsetMinutes < 0 ? '-' : '+';
    const int offset = std::abs(standardOffsetMinutes);
    attr.adjustHours = offset / 60;
    attr.adjustMinutes = offset % 60;
    attr.dstApplied = dstApplies ? 1 : 0;
    attr.advanceHours = advanceMinutes / 60;
    attr.advanceMinutes = advanceMinutes % 60;
    return attr;
}

std::string formatOffset(int minutes) {
    char buffer[16];
    const int magnitude = std::abs(minutes);
    std::snprintf(buffer, sizeof buffer, "%c%.2d:%.2d", minutes < 0 ? '-' : '+', magnitude / 60 % 100, magnitude % 60);
    return buffer;
}

ZoneAnalysis analyseZone(std::string_view zoneId, int startYear) {
    ZoneAnalysis a;
    a.zoneId = std::string(zoneId);
    a.startYear = startYear;
    const QByteArray id(zoneId.data(), qsizetype(zoneId.size()));
    // Only listed ids: any other word would be taken as a POSIX TZ text ("paris"
    // reads as a zone named "paris" at UTC) and silently give UTC.
    const QTimeZone zone = QTimeZone::isTimeZoneIdAvailable(id) ? QTimeZone(id) : QTimeZone();
    if (!zone.isValid()) {
        a.error = "\"" + a.zoneId + "\" is not a time zone known to this system.";
        return a;
    }
    const std::vector<Change> changes = dstChanges(zone, startYear, a.notes);
    a.years = yearsFromChanges(changes, startYear, a.notes);
    a.dstApplies = std::any_of(a.years.begin(), a.years.end(), [](const ZoneYear& y) { return y.hasStart || y.hasEnd; });
    setOffsets(a, zone, changes);
    if (a.dstApplies) fitRule(a);
    // Without DST, or with a fitting rule, the entries are the rule's, exactly
    // as Add and Edit would compute them.
    if (!a.dstApplies || a.ruleFits) {
        const std::string rule = a.rule.format();
        for (ZoneYear& y : a.years) y.entry = YearEntry::parse(evaluateRule(rule, y.year));
    }
    return a;
}

}  // namespace quorlane
