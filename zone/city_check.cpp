/*
 * Builds and applies the DST check of the profile's cities. checkCities keeps each city that
 * follows a zone or applies DST and records its missing years, empty stored periods, zone
 * comparison, fill source, and wrong and impossible years. checkRows turns one check into table
 * rows, unfillableText explains a city with nothing to fill from, and takeCityCheck writes the
 * fill back into the profile. The fill source chosen in checkCities decides what each of the
 * others shows or writes.
 */
#include "city_check.h"

#include <algorithm>
#include <map>

#include "city_list.h"
#include "clock_preview.h"
#include "dst_coverage.h"
#include "dst_rule.h"
#include "dst_table.h"
#include "zone_city.h"

namespace quorlane {

namespace {

constexpr const char* kMissing = "missing";
constexpr const char* kNothing = "-";

bool contains(const std::vector<int>& years, int year) {
    return std::find(years.begin(), years.end(), year) != years.end();
}

// The year rows of a zone city this system knows: every year that differs
// from the zone or has no entry, with the zone's entry beside it.
void addZoneYearRows(const CityCheck& c, std::vector<CheckRow>& rows) {
    // Stored values of the differing years, keyed by year, so that each zone year can look its own
    // value up.
    std::map<int, std::string> stored;
    for (const YearDifference& d : c.zone->differences) stored[d.year] = d.stored;
    for (const ZoneYear& y : c.zone->zone.years) {
        const bool missing = contains(c.missingYears, y.year);
        // A zone year that is neither missing nor different is skipped, so every row shows
        // something Take would change.
        if (!missing && !stored.count(y.year)) continue;
        rows.push_back({c.zone->zone.zoneId, std::to_string(y.year), missing ? kMissing : stored[y.year], y.entry.format()});
    }
}

// The stored entry of a year without a DST period, or "missing" when there is none.
std::string storedOrMissing(const CityCheck& c, int year) {
    const auto empty = c.emptyPeriods.find(year);
    // A missing year with an empty stored period shows that stored text; one with no entry at all
    // shows "missing".
    return empty == c.emptyPeriods.end() ? kMissing : empty->second;
}

void setImpossibleYears(const Profile& profile, CityCheck& c, int startYear) {
    c.impossibleYears = impossibleDstYears(profile, c.city, startYear);
    if (c.impossibleYears.empty()) return;
    std::vector<std::pair<int, std::string>> entries;
    // Each impossible year's stored entry is read so the sentence can quote it.
    for (int year : c.impossibleYears) entries.emplace_back(year, readYearEntry(profile, c.city, year));
    c.impossibleText = impossibleDstText(c.city, entries);
}

void setWrongYears(const Profile& profile, CityCheck& c, int startYear) {
    // A zone city takes its wrong years from the zone analysis; any other city takes them from
    // misreadDstYears on its own stored dates.
    if (c.fill == FillSource::Zone) {
        const ZoneAnalysis& zone = c.zone->zone;
        c.wrongYears = zone.wrongYears;
        if (c.wrongYears.empty()) return;
        // The first zone year's entry decides the wording; a zone with no years is described as
        // lying within the year.
        const bool overNewYear = !zone.years.empty() && marksOverNewYear(zone.years.front().entry.format());
        c.wrongText = c.city + ": the clock will show a wrong time at some point in " + formatYearList(c.wrongYears) +
                      ", whatever dates it is given: in those years " + zone.zoneId +
                      " does not fit one offset, one advance and one daylight-saving period a year that " +
                      (overNewYear ? "runs over the turn of the year" : "lies within the year") + " as " +
                      std::to_string(startYear) + "'s does.";
        return;
    }
    c.wrongYears = misreadDstYears(profile, c.city, startYear);
    if (!c.wrongYears.empty())
        c.wrongText = misreadDstText(c.city, c.wrongYears, marksOverNewYear(readYearEntry(profile, c.city, startYear)), startYear);
}

}  // namespace

bool CityCheck::canTake() const {
    switch (fill) {
    // A zone city can take whenever years are missing or the zone differs.
    case FillSource::Zone: return needsAttention();
    // A rule fills only missing years, so nothing else makes it worth taking.
    case FillSource::Rule: return !missingYears.empty();
    case FillSource::None: break;
    }
    return false;
}

bool CityCheck::takeMendsAll() const {
    // A zone this system does not know can never be fully mended.
    if (zone && !zone->zone.ok()) return false;
    return missingYears.empty() || fill != FillSource::None;
}

std::vector<CityCheck> checkCities(const Profile& profile, int startYear) {
    std::vector<CityCheck> checks;
    for (const std::string& city : cityNames(profile)) {
        const StoredCity stored = readCity(profile, city);
        const bool followsZone = stored.followsZone();
        // A city that neither follows a zone nor applies DST is left out of the check.
        if (!followsZone && !cityAppliesDst(profile, city)) continue;
        CityCheck c;
        c.city = city;
        c.rule = stored.rule;
        c.missingYears = missingDstYears(profile, city, startYear);
        for (int year : c.missingYears)
            if (hasYearEntry(profile, city, year)) c.emptyPeriods[year] = readYearEntry(profile, city, year);
        if (followsZone) c.zone = checkZoneCity(profile, city, startYear);
        // The zone wins over the rule; a zone city whose zone is not known falls back to its rule
        // when the use-rules flag is set.
        if (c.zone && c.zone->zone.ok()) c.fill = FillSource::Zone;
        else if (Rule::parse(c.rule).useRules != 0) c.fill = FillSource::Rule;
        // This runs after fill is set, because setWrongYears branches on it.
        setWrongYears(profile, c, startYear);
        setImpossibleYears(profile, c, startYear);
        checks.push_back(std::move(c));
    }
    return checks;
}

std::vector<CheckRow> checkRows(const CityCheck& c) {
    std::vector<CheckRow> rows;
    // No return follows: an unknown zone's row is followed by the missing-year rows below.
    if (c.zone && !c.zone->zone.ok()) rows.push_back({c.zone->zone.zoneId, "", "", "not known to this system"});
    if (c.zone && c.zone->zone.ok()) {
        if (c.zone->attrDiffers) rows.push_back({c.zone->zone.zoneId, "Attr", c.zone->storedAttr, c.zone->zone.attr().format()});
        addZoneYearRows(c, rows);
        return rows;
    }
    for (int year : c.missingYears) {
        if (c.fill == FillSource::Rule)
            rows.push_back({"rule", std::to_string(year), storedOrMissing(c, year), evaluateRule(c.rule, year)});
        else rows.push_back({kNothing, std::to_string(year), storedOrMissing(c, year), kNothing});
    }
    return rows;
}

std::string unfillableText(const CityCheck& c) {
    // Empty when nothing is missing or a source exists to fill from.
    if (c.missingYears.empty() || c.fill != FillSource::None) return {};
    const std::string what = c.zone ? "a time zone this system knows" : "a time zone";
    return c.city + " has neither " + what + " nor a rule to fill " + formatYearList(c.missingYears) + " from";
}

WriteResult takeCityCheck(Profile& profile, const CityCheck& c) {
    // Nothing is written unless canTake, so a rule city with no missing years is left unchanged.
    if (!c.canTake()) return {};
    switch (c.fill) {
    case FillSource::Zone:
        return takeZoneDates(profile, *c.zone);
    case FillSource::Rule:
        // All rule years are written inside one inOneChange call; the first failed write stops the
        // loop, and its result is returned.
        return inOneChange(profile, [&] {
            for (int year : c.missingYears) {
                if (WriteResult r = writeYearEntry(profile, c.city, year, evaluateRule(c.rule, year)); !r) return r;
            }
            return WriteResult{};
        });
    case FillSource::None:
        break;
    }
    return {};
}

}  // namespace quorlane
