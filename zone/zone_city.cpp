/*
 * Writes a city's time-zone data into a Profile: its record, its year entries and its Zone key.
 * writeCityFromZone finds or creates the city, then hands off to writeZoneEntries, which picks
 * ApplyDstRule or writeZoneYears. followZone does the same for an existing city from a bare zone
 * id, analysing it from the clock's local year. Grouped writes run inside one inOneChange call,
 * and each step returns the first failed WriteResult unchanged.
 */
#include "zone_city.h"

#include "city_list.h"
#include "clock.h"
#include "dst_rule.h"

namespace quorlane {

WriteResult writeZoneYears(Profile& profile, std::string_view name, const ZoneAnalysis& zone) {
    for (const ZoneYear& y : zone.years) {
        // The first failing year is returned at once, and the years after it are not attempted.
        if (WriteResult r = writeYearEntry(profile, name, y.year, y.entry.format()); !r) return r;
    }
    return {};
}

WriteResult writeZoneEntries(Profile& profile, const Clock& clock, std::string_view name, const ZoneAnalysis& zone) {
    return inOneChange(profile, [&] {
        // ApplyDstRule is chosen only when the analysis starts in the clock's current year and
        // either no DST applies or the zone's rule fits; an analysis begun in another year always
        // takes the raw transitions.
        const bool fromRule = (!zone.dstApplies || zone.ruleFits) && zone.startYear == clock.localYear();
        WriteResult r = fromRule ? ApplyDstRule(profile, clock, name) : writeZoneYears(profile, name, zone);
        if (!r) return r;
        // The Zone key is written only after the year entries succeed.
        return writeCityZone(profile, name, zone.zoneId);
    });
}

WriteResult followZone(Profile& profile, const Clock& clock, std::string_view name, std::string_view zoneId) {
    if (zoneId.empty()) {
        // A city that no longer follows its zone keeps an empty Zone key (keys are never removed).
        if (readCityZone(profile, name).empty()) return {};
        return writeCityZone(profile, name, "");
    }
    const ZoneAnalysis zone = analyseZone(zoneId, clock.localYear());
    if (!zone.ok()) return WriteResult{std::string(name) + ": " + zone.error};
    return writeZoneEntries(profile, clock, name, zone);
}

ZoneCityOutcome writeCityFromZone(Profile& profile, const Clock& clock, std::string_view name, const ZoneAnalysis& zone) {
    ZoneCityOutcome outcome;
    if (!zone.ok()) {
        outcome.result.error = zone.error;
        return outcome;
    }
    // Whether the city exists and what is written decide together, under one lock.
    outcome.result = inOneChange(profile, [&] {
        outcome.name = findCity(profile, name);
        if (outcome.name.empty()) {
            // cannotHold is consulted only when cityNameProblem finds nothing, and its answer is
            // reused through the same variable.
            if (auto problem = cityNameProblem(name); problem || (problem = profile.cannotHold(name)))
                return WriteResult{*problem};
            outcome.name = std::string(name);
            outcome.created = true;
            if (WriteResult r = appendCityName(profile, outcome.name); !r) return r;
        }
        if (WriteResult r = writeCityRecord(profile, outcome.name, zone.attr(), zone.rule); !r) return r;
        return writeZoneEntries(profile, clock, outcome.name, zone);
    });
    return outcome;
}

}  // namespace quorlane
