#pragma once
// What the system's time-zone database says about one zone over ten years, in
// the terms of a city record: the standard offset, the DST advance, the yearly
// start (standard wall time) and end (daylight wall time), and the weekday
// rule that reproduces them when there is one.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "city_record.h"
#include "tzif.h"

namespace quorlane {


// One calendar year's DST period as the zone's transitions give it.
struct ZoneYear {
    int year = 0;
    YearEntry entry;       // the entry to store for this year
    bool hasStart = false; // the zone moves its clocks forward in this year
    bool hasEnd = false;   // ... and back
};

struct ZoneAnalysis {
    std::string zoneId;
    std::string error;     // not empty: the zone is unknown; nothing else is set
    int startYear = 0;

    int standardOffsetMinutes = 0;  // signed, east of UTC positive
    bool dstApplies = false;        // a period of DST in at least one of the ten years
    int advanceMinutes = 0;

    // The weekday rule closest to the zone's dates; `ruleFits` says whether it
    // reproduces every one of the ten years. Without DST it is the default rule.
    Rule rule;
    bool ruleFits = false;
    std::vector<ZoneYear> years;      // kDstYears entries, startYear first
    std::vector<std::string> notes;   // what does not fit a city record, for the operator
    // The years in which the clock, given these values, shows another time
    // than the zone at some instant (a note names them).
    std::vector<int> wrongYears;

    bool ok() const { return error.empty(); }
    Attr attr() const;
};

// Analyses `zoneId` (a name of the system's time-zone database such as
// "Europe/Paris", links such as "US/Eastern" included) for the ten years from
// `startYear`. When no DST applies, or a weekday rule fits, the year entries
// are those the rule gives (the same ApplyDstRule writes); otherwise they come
// from the transitions themselves.
ZoneAnalysis analyseZone(std::string_view zoneId, int startYear);

// What the clock is loaded with for one city: its Attr and the stored entries
// of the ten years from `startYear`, the current year's first (it gives the
// over-the-year mark of all ten).
struct ClockRecord {
    Attr attr;
    int startYear = 0;
    std::vector<std::string> entries;
};

// The years of the record in which the clock shows another time than `zone`
// at some instant: at each change of either, both are compared, and neither
// changes between them.
std::vector<int> yearsShownWrong(const TzifZone& zone, const ClockRecord& record);

// "+01:00", "-03:30": a signed offset in minutes as sign and HH:MM.
std::string formatOffset(int minutes);

}  // namespace quorlane
