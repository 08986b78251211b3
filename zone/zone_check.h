#pragma once
// Comparing the cities taken from a time zone (those with a Zone key) with
// what the system's time-zone database says now, e.g. after the database was
// updated or an entry was edited by hand.

#include <string>
#include <string_view>
#include <vector>

#include "clock_preview.h"
#include "profile.h"
#include "zone_analysis.h"

namespace quorlane {

struct YearDifference {
    int year = 0;
    std::string stored;  // the stored entry as it stands (the default when missing)
    std::string zone;    // the entry the zone gives
};

struct ZoneCityCheck {
    std::string city;
    ZoneAnalysis zone;                       // zone.error: the stored zone is unknown here
    std::string storedAttr;                  // differs from zone.attr() when attrDiffers
    bool attrDiffers = false;
    std::vector<YearDifference> differences; // in year order

    bool differs() const { return attrDiffers || !differences.empty() || !zone.ok(); }
};

// One city, for the ten years from `startYear`. The year entries are left out
// when neither the zone nor the stored Attr applies DST: the clock ignores them.
ZoneCityCheck checkZoneCity(const Profile& profile, std::string_view city, int startYear);

// Every city of [City] Name with a Zone key, in list order.
std::vector<ZoneCityCheck> checkZoneCities(const Profile& profile, int startYear);

// Takes the zone's values for a checked city: its ten year entries and, when
// it differs, its Attr. Nothing is written for an unknown zone.
WriteResult takeZoneDates(Profile& profile, const ZoneCityCheck& check);

// The years among the ten from `startYear` in which the clock, loaded with
// city `name`'s stored values, will show a wrong time at some point: against
// its zone when it follows one this system knows, else where its own dates
// are read the other way round (misreadDstYears). Years without dates are
// left to missingDstYears.
std::vector<int> storedYearsShownWrong(const Profile& profile, std::string_view name, int startYear);

// Fills each preview line's wrongYears (storedYearsShownWrong).
void previewWrongYears(const Profile& profile, int startYear, std::vector<PreviewLine>& lines);

}  // namespace quorlane
