#pragma once
// Every zone of a time-zone database taken as a city, and what the clock then
// shows compared with the database: at every transition of the zone, at every
// change the clock makes, and twice a month, over the ten years from a start
// year. The years it shows wrongly must be named in the zone's notes.

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "clock_preview.h"
#include "tz_database.h"
#include "zone_analysis.h"

namespace quorlane::test {

struct ZoneVerdict {
    std::string name;
    std::string error;           // the analysis refused the zone
    std::set<int> wrongYears;    // years in which the clock shows another time than the zone
    std::set<int> namedYears;    // years the notes name
    std::string digest;          // the analysis in one line, to compare two builds

    bool right() const { return error.empty() && wrongYears.empty(); }
    bool allNamed() const {
        for (int y : wrongYears)
            if (!namedYears.count(y)) return false;
        return true;
    }
};

// The years a text names: "2029", "2029 to 2033", "2027, 2030 to 2031".
inline std::set<int> yearsNamedIn(const std::string& text) {
    std::set<int> years;
    int previous = 0;
    bool range = false;
    for (std::size_t i = 0; i + 4 <= text.size(); ++i) {
        const bool digits = std::isdigit((unsigned char)text[i]) && std::isdigit((unsigned char)text[i + 1]) &&
                            std::isdigit((unsigned char)text[i + 2]) && std::isdigit((unsigned char)text[i + 3]);
        const bool alone = (i == 0 || !std::isdigit((unsigned char)text[i - 1])) &&
                           (i + 4 == text.size() || !std::isdigit((unsigned char)text[i + 4]));
        if (!digits || !alone) {
            if (text.compare(i, 4, " to ") == 0 && previous != 0) {
                range = true;
                i += 3;
            } else {
                range = false;
            }
            continue;
        }
        const int year = std::stoi(text.substr(i, 4));
        if (range)
            for (int y = previous; y <= year; ++y) years.insert(y);
        years.insert(year);
        previous = year;
        range = false;
        i += 3;
    }
    return years;
}

inline ZoneVerdict surveyZone(const TimeZoneDatabase& database, const std::string& name, int startYear) {
    using namespace std::chrono;
    ZoneVerdict v;
    v.name = name;
    const ZoneAnalysis a = analyseZone(name, startYear);
    if (!a.ok()) {
        v.error = a.error;
        v.digest = "refused";
        return v;
    }
    v.digest = a.attr().format() + " " + a.rule.format() + (a.ruleFits ? " fits" : " -");
    for (const ZoneYear& y : a.years) v.digest += " " + y.entry.format();
    for (const std::string& note : a.notes) {
        v.digest += " | " + note;
        const std::set<int> named = yearsNamedIn(note);
        v.namedYears.insert(named.begin(), named.end());
    }
    const LoadedZone zone = database.load(name);
    if (!zone.zone) {
        v.error = zone.error;
        return v;
    }
    // The clock: standard time, plus the advance inside the year's period as
    // Send marks it (over the turn of the year or not, from the first year).
    const Attr attr = a.attr();
    const seconds standard{a.standardOffsetMinutes * 60};
    const int advance = a.advanceMinutes;
    const bool overNewYear = marksOverNewYear(a.years.front().entry.format());
    const auto shownOffset = [&](sys_seconds t) {
        const LocalSeconds wall{t.time_since_epoch() + standard};
        const int y = int(year_month_day{floor<days>(wall)}.year());
        if (attr.dstApplied == 0 || y < startYear || y >= startYear + kDstYears) return standard;
        const YearEntry& entry = a.years[std::size_t(y - startYear)].entry;
        return insideDstPeriod(entry, y, wall, advance, overNewYear) ? standard + minutes{advance} : standard;
    };
    const auto utcOfWall = [&](LocalSeconds wall) { return sys_seconds{wall.time_since_epoch() - standard}; };
    const sys_seconds from = utcOfWall(local_days{year{startYear} / January / 1});
    const sys_seconds to = utcOfWall(local_days{year{startYear + kDstYears} / January / 1});

    std::vector<sys_seconds> instants;
    for (const ZoneTransition& t : zone.zone->transitions(from, to)) instants.push_back(t.at);
    for (const ZoneYear& y : a.years) {
        const DstBounds b = dstBounds(y.entry, y.year, advance);
        instants.push_back(utcOfWall(b.start));
        instants.push_back(utcOfWall(b.end));
    }
    for (int y = startYear; y < startYear + kDstYears; ++y)
        for (unsigned m = 1; m <= 12; ++m)
            for (unsigned d : {1u, 16u}) instants.push_back(sys_days{year{y} / month{m} / day{d}} + 12h);
    for (const sys_seconds t : instants) {
        for (const sys_seconds at : {t - 1s, t}) {
            if (at < from || at >= to) continue;
            if (shownOffset(at) == seconds{zone.zone->typeAt(at).utcOffset}) continue;
            v.wrongYears.insert(int(year_month_day{floor<days>(LocalSeconds{at.time_since_epoch() + standard})}.year()));
        }
    }
    return v;
}

inline std::vector<ZoneVerdict> surveyDatabase(const TimeZoneDatabase& database, int startYear) {
    std::vector<ZoneVerdict> verdicts;
    for (const std::string& name : database.names()) verdicts.push_back(surveyZone(database, name, startYear));
    return verdicts;
}

}  // namespace quorlane::test
