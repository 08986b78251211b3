#pragma once
// A city taken from a time zone: its Attr, Rule and ten year entries as the
// zone gives them, and the zone itself under the extra key Zone (readers that
// do not know the key ignore it).

#include <string>
#include <string_view>

#include "profile.h"
#include "zone_analysis.h"

namespace quorlane {

class Clock;

struct ZoneCityOutcome {
    WriteResult result;  // an unusable name or zone, or a failed write
    std::string name;    // the city's name as stored
    bool created = false;
};

// Creates city `name` from `zone` (appended to [City] Name), or updates the
// city of that name in any letter case, which keeps its place in [City] Name
// and [City] Display. `zone` must be analysed from the clock's current year.
ZoneCityOutcome writeCityFromZone(Profile& profile, const Clock& clock, std::string_view name, const ZoneAnalysis& zone);

// The ten year entries and the Zone key of an existing section, as the zone
// gives them: through ApplyDstRule when the stored rule is the zone's (no DST,
// or a fitting weekday rule), else straight from the zone's transitions.
WriteResult writeZoneEntries(Profile& profile, const Clock& clock, std::string_view name, const ZoneAnalysis& zone);

// After the city editor's OK: when the editor chose (or kept) a zone, the year
// entries and the Zone key from it, analysed from the clock's current year.
// For an empty zone, a Zone key the city had is emptied: it no longer follows
// it. An error for a zone this system does not know.
WriteResult followZone(Profile& profile, const Clock& clock, std::string_view name, std::string_view zoneId);

// Only the ten year entries, straight from the analysis.
WriteResult writeZoneYears(Profile& profile, std::string_view name, const ZoneAnalysis& zone);

}  // namespace quorlane
