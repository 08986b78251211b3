#include "zone_analysis.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "clock_preview.h"
#include "dst_coverage.h"
#include "dst_rule.h"
#include "tz_database.h"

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

sys_seconds utcMidnight(int y) { return sys_days{year{y} / January / 1}; }

std::string dateText(local_seconds wall) {
    const WallTime w = splitWall(wall);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.4d-%.2u-%.2u %.2d:%.2d", int(w.date.year()), unsigned(w.date.month()),
                  unsigned(w.date.day()), w.hour, w.minute);
    return buffer;
}

// The zone's DST changes over the ten years (with two days' margin on either
// side, since wall-clock years begin at different instants in different zones).
std::vector<Change> dstChanges(const TzifZone& zone, int startYear, std::vector<std::string>& notes) {
    std::vector<Change> changes;
    for (const ZoneTransition& t : zone.transitions(utcMidnight(startYear) - days{2}, utcMidnight(startYear + kDstYears) + days{2})) {
        const int before = t.before.utcOffset, after = t.after.utcOffset;
        if (before == after) continue;  // only the abbreviation or the DST flag changed
        const local_seconds wall{t.at.time_since_epoch() + seconds{before}};
        if (!t.before.isDst && !t.after.isDst) {
            notes.push_back("The zone's standard offset changes from " + formatOffset(before / 60) + " to " +
                            formatOffset(after / 60) + " on " + dateText(wall) + ".");
            continue;
        }
        changes.push_back({wall, before, after});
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
    for (int y = startYear; y < startYear + kDstYears; ++y) {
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
void setOffsets(ZoneAnalysis& a, const TzifZone& zone, const std::vector<Change>& changes) {
    const auto firstStart = std::find_if(changes.begin(), changes.end(), [](const Change& c) { return c.start(); });
    if (firstStart == changes.end()) {
        a.standardOffsetMinutes = zone.typeAt(utcMidnight(a.startYear)).utcOffset / 60;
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

// The years in which the clock, loaded with these values, shows another time
// than the zone, named in a note, with why when the reason is the mark
// over the turn of the year that the first year's dates give all ten.
void noteWrongYears(ZoneAnalysis& a, const TzifZone& zone) {
    ClockRecord record{a.attr(), a.startYear, {}};
    for (const ZoneYear& y : a.years) record.entries.push_back(y.entry.format());
    a.wrongYears = yearsShownWrong(zone, record);
    if (a.wrongYears.empty()) return;
    const bool overNewYear = marksOverNewYear(record.entries.front());
    std::vector<int> otherWay;
    for (std::size_t i = 1; i < a.years.size(); ++i) {
        const ZoneYear& y = a.years[i];
        if (y.hasStart && y.hasEnd && marksOverNewYear(record.entries[i]) != overNewYear &&
            std::count(a.wrongYears.begin(), a.wrongYears.end(), y.year))
            otherWay.push_back(y.year);
    }
    const std::string first = std::to_string(a.startYear);
    if (!otherWay.empty())
        a.notes.push_back("In " + formatYearList(otherWay) + " the daylight-saving period " +
                          (overNewYear ? "lies within the year" : "runs over the turn of the year") +
                          ", but the clock reads every year's dates as it reads " + first + "'s, whose period " +
                          (overNewYear ? "runs over the turn of the year." : "lies within the year."));
    a.notes.push_back("The clock will show a wrong time at some point in " + formatYearList(a.wrongYears) + ".");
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
    const LoadedZone loaded = TimeZoneDatabase::system().load(zoneId);
    if (!loaded.zone) {
        a.error = loaded.error;
        return a;
    }
    const TzifZone& zone = *loaded.zone;
    if (const auto end = zone.dataEnd(); end && *end < utcMidnight(startYear + kDstYears) + days{2}) {
        a.error = "\"" + a.zoneId + "\" does not cover " + std::to_string(startYear) + " to " +
                  std::to_string(startYear + kDstYears - 1) + ": " + loaded.path.string() +
                  " says nothing of the time after " + dateText(local_seconds{end->time_since_epoch()}) + " UTC.";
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
    noteWrongYears(a, zone);
    return a;
}

std::vector<int> yearsShownWrong(const TzifZone& zone, const ClockRecord& record) {
    std::vector<int> wrong;
    const seconds standard{(record.attr.sign == '-' ? -60 : 60) *
                           (record.attr.adjustHours * 60 + record.attr.adjustMinutes)};
    const int advance = record.attr.advanceHours * 60 + record.attr.advanceMinutes;
    const bool applies = record.attr.dstApplied != 0;
    const bool overNewYear = !record.entries.empty() && marksOverNewYear(record.entries.front());
    const auto utcOf = [&](local_seconds wall) { return sys_seconds{wall.time_since_epoch() - standard}; };
    for (std::size_t i = 0; i < record.entries.size(); ++i) {
        const int y = record.startYear + int(i);
        const YearEntry entry = YearEntry::parse(record.entries[i]);
        const sys_seconds from = utcOf(local_days{year{y} / January / 1});
        const sys_seconds to = utcOf(local_days{year{y + 1} / January / 1});
        // Both the zone and the clock keep one offset between these instants.
        std::vector<sys_seconds> changes = {from};
        for (const ZoneTransition& t : zone.transitions(from, to)) changes.push_back(t.at);
        const DstBounds bounds = dstBounds(entry, y, advance);
        for (const sys_seconds t : {utcOf(bounds.start), utcOf(bounds.end)})
            if (from <= t && t < to) changes.push_back(t);
        const bool differs = std::any_of(changes.begin(), changes.end(), [&](sys_seconds t) {
            const local_seconds wall{t.time_since_epoch() + standard};
            const bool inDst = applies && insideDstPeriod(entry, y, wall, advance, overNewYear);
            return standard + minutes{inDst ? advance : 0} != seconds{zone.typeAt(t).utcOffset};
        });
        if (differs) wrong.push_back(y);
    }
    return wrong;
}

}  // namespace quorlane
