#pragma once
// Check: every city that applies DST or follows a time zone, for the ten
// years Send transmits. It finds the years with no DST entry and, for a city
// taken from a zone, what differs from the zone now; Take fills and mends
// what it can (from the zone, else from the city's own rule).

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "profile.h"
#include "zone_check.h"

namespace quorlane {

// Where Take fills a city's missing years from.
enum class FillSource {
    Zone,  // the city follows a time zone this system knows
    Rule,  // its use-rules flag is set
    None,  // neither: the operator must act
};

struct CityCheck {
    std::string city;
    std::string rule;                    // the stored Rule text
    std::vector<int> missingYears;       // years among the ten with no DST period (missingDstYears)
    std::map<int, std::string> emptyPeriods;  // those of them stored with their start equal to their end
    std::optional<ZoneCityCheck> zone;   // for a city with a Zone key
    FillSource fill = FillSource::None;
    // Years in which the clock will show a wrong time at some point whatever
    // Take writes: those the zone's analysis names for a zone city, else
    // those whose own dates the clock reads the other way round; and a
    // sentence saying so ("" when there are none).
    std::vector<int> wrongYears;
    std::string wrongText;
    // Years whose stored entry is no date of that year (29 February of a
    // common year from an old file), and a sentence naming them ("" when none).
    // Nothing refuses them: they are sent as stored, and Take leaves them.
    std::vector<int> impossibleYears;
    std::string impossibleText;

    bool zoneDiffers() const { return zone && zone->differs(); }
    bool needsAttention() const { return !missingYears.empty() || zoneDiffers(); }
    // Whether Take would write anything for this city.
    bool canTake() const;
    // Whether Take can put everything right.
    bool takeMendsAll() const;
};

// Every city of [City] Name that applies DST or has a Zone key, in list order.
std::vector<CityCheck> checkCities(const Profile& profile, int startYear);

// One line of a check, as the window's list and the command line show it.
struct CheckRow {
    std::string source;    // the zone id, "rule", or "-" for nothing to fill from
    std::string what;      // the year, "Attr", or "" for a zone this system does not know
    std::string stored;    // the stored value, "missing" when there is none
    std::string proposed;  // what Take writes, "-" when nothing
};
std::vector<CheckRow> checkRows(const CityCheck& check);

// "Oslo has neither a time zone nor a rule to fill 2031 to 2035 from", or
// empty when Take can fill its years.
std::string unfillableText(const CityCheck& check);

// Takes the zone's values (as takeZoneDates) for a zone city that differs or
// misses years, and the rule's dates for the missing years of a city that
// uses its rule (other years, perhaps set by hand, are left alone). Writes
// nothing for a city with neither.
WriteResult takeCityCheck(Profile& profile, const CityCheck& check);

}  // namespace quorlane
