/*
 * Compares cities that name a zone with analyseZone's view of that zone, and writes the zone's
 * values back on request. checkZoneCities runs checkZoneCity for each city whose Zone key is
 * non-empty. takeZoneDates writes one result in a single change. storedYearsShownWrong, used by
 * previewWrongYears, finds the years in which stored values make the clock wrong.
 */
#include "zone_check.h"

#include <algorithm>

#include "city_list.h"
#include "dst_coverage.h"
#include "tz_database.h"
#include "zone_city.h"

namespace quorlane {

ZoneCityCheck checkZoneCity(const Profile& profile, std::string_view city, int startYear) {
    ZoneCityCheck check;
    check.city = std::string(city);
    const StoredCity stored = readCity(profile, city);
    check.zone = analyseZone(stored.zone, startYear);
    // For an unknown zone the check holds only the city and the analysis with its error, which is
    // enough for differs() to be true.
    if (!check.zone.ok()) return check;
    check.storedAttr = stored.attr;
    const std::string zoneAttr = check.zone.attr().format();
    // A plain string comparison, so any stored text that differs from zone.attr().format() counts
    // as a difference.
    check.attrDiffers = check.storedAttr != zoneAttr;
    if (!check.zone.dstApplies && Attr::parse(check.storedAttr).dstApplied == 0) return check;
    for (const ZoneYear& y : check.zone.years) {
        const std::string entry = readYearEntry(profile, city, y.year);
        const std::string expected = y.entry.format();
        // The stored text goes through parse and format before comparing, so only differing values
        // are reported. The row still keeps the raw text.
        if (YearEntry::parse(entry).format() != expected) check.differences.push_back({y.year, entry, expected});
    }
    return check;
}

std::vector<ZoneCityCheck> checkZoneCities(const Profile& profile, int startYear) {
    std::vector<ZoneCityCheck> checks;
    for (const std::string& city : cityNames(profile)) {
        if (!readCityZone(profile, city).empty()) checks.push_back(checkZoneCity(profile, city, startYear));
    }
    return checks;
}

WriteResult takeZoneDates(Profile& profile, const ZoneCityCheck& check) {
    if (!check.zone.ok()) return WriteResult{check.city + ": " + check.zone.error};
    // A failed Attr write returns its result at once, so writeZoneYears never runs after it.
    return inOneChange(profile, [&] {
        if (check.attrDiffers) {
            if (WriteResult r = writeCityAttr(profile, check.city, check.zone.attr()); !r) return r;
        }
        return writeZoneYears(profile, check.city, check.zone);
    });
}

std::vector<int> storedYearsShownWrong(const Profile& profile, std::string_view name, int startYear) {
    const StoredCity stored = readCity(profile, name);
    if (!stored.followsZone()) return misreadDstYears(profile, name, startYear);
    const LoadedZone zone = TimeZoneDatabase::system().load(stored.zone);
    // Any zone whose data has an end, not only one ending within the ten years, falls back to the
    // city's own dates.
    if (!zone.zone || zone.zone->dataEnd()) return misreadDstYears(profile, name, startYear);
    ClockRecord record{Attr::parse(stored.attr), startYear, {}};
    for (int year = startYear; year < startYear + kDstYears; ++year) record.entries.push_back(readYearEntry(profile, name, year));
    std::vector<int> years = yearsShownWrong(*zone.zone, record);
    const std::vector<int> missing = missingDstYears(profile, name, startYear);
    // Years without dates are dropped because missingDstYears reports them. For example, {2025,
    // 2027} with 2027 missing gives {2025}.
    std::erase_if(years, [&](int y) { return std::find(missing.begin(), missing.end(), y) != missing.end(); });
    return years;
}

void previewWrongYears(const Profile& profile, int startYear, std::vector<PreviewLine>& lines) {
    for (PreviewLine& line : lines) line.wrongYears = storedYearsShownWrong(profile, line.name, startYear);
}

}  // namespace quorlane
