#pragma once
// Turning a city's weekday rule into explicit start and end dates per year.
// Plain calendar arithmetic: neither the host's time zone nor its own
// daylight-saving changes enter.

#include <chrono>
#include <string>
#include <string_view>

#include "city_record.h"
#include "profile.h"

namespace quorlane {

class Clock;

// The date of a boundary in `year`: the Nth weekday of the month, "last"
// being the fifth when the month has five and the fourth otherwise.
// Hand-edited fields out of range are clamped (week 0..4, weekday 0..6,
// month 0..11) so an impossible date is never produced.
std::chrono::year_month_day boundaryDate(const DayCode& day, std::chrono::year year);

// The 16-digit year entry that `rule` (the stored Rule text) gives for `year`.
std::string evaluateRule(std::string_view rule, int year);

// Writes the ten year entries of city `name`, from the host's current local
// year on, computed from its stored Rule. Stops at the first failed write.
WriteResult ApplyDstRule(Profile& profile, const Clock& clock, std::string_view name);

}  // namespace quorlane
