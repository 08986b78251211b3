#pragma once
// Whether a city's stored DST dates cover the ten years Send transmits. A
// city that applies DST but has no entry for a year is sent "no DST period"
// for it, so its clock goes wrong that year without a word.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorlane {

class Profile;


// The years from `startYear` to `startYear` + 9 that city `name` has no DST
// period for, in order: no entry (a key that is missing or empty), or, for a
// city that follows no time zone, an entry whose start equals its end (what
// the rule of a city without "Use rules" gives), which the clock is sent as
// "no DST" too. A zone city's empty period is the zone's own (a year without
// DST) and is left to the zone's check. None when the city does not apply DST.
std::vector<int> missingDstYears(const Profile& profile, std::string_view name, int startYear);

// Whether a year entry's start equals its end: no DST period.
bool emptyDstPeriod(std::string_view entry);

// Whether a year entry's start and end are both a real date and time of
// `year` (not 29 February of a common year, 31 April, month 13, hour 24...).
bool entryIsDateOf(std::string_view entry, int year);

// The years among the ten from `startYear` whose stored entry is no date and
// time of that year (a hand-edited file, or one written by an older version);
// missing years are left out. None when the city does not apply DST.
std::vector<int> impossibleDstYears(const Profile& profile, std::string_view name, int startYear);

// "Paris: the DST dates stored for 2027 (0229020010310300) are no date of that
// year; the clock is sent them as they stand. Set them again by
// double-clicking the year in the DST table."
std::string impossibleDstText(std::string_view city, const std::vector<std::pair<int, std::string>>& entries);

// The years among the ten from `startYear` whose stored DST period the clock
// reads the other way round: Send marks all ten years as running over the
// turn of the year or not from `startYear`'s entry. Missing years and entries
// whose start equals their end are left out (no period to misread). None when
// the city does not apply DST.
std::vector<int> misreadDstYears(const Profile& profile, std::string_view name, int startYear);

// "Sydney: the clock will show a wrong time in 2027 to 2035: their
// daylight-saving periods run over the turn of the year, but it reads all ten
// years as it reads 2026's, whose period lies within the year."
std::string misreadDstText(std::string_view city, const std::vector<int>& years, bool overNewYear, int startYear);

// "2031", "2031 to 2035", "2027, 2031 to 2035".
std::string formatYearList(const std::vector<int>& years);

struct MissingDst {
    std::string city;
    std::vector<int> years;
};

// The cities among `names` (each once, in order) whose dates run out within
// the ten years from `startYear`.
std::vector<MissingDst> missingDstOf(const Profile& profile, const std::vector<std::string>& names, int startYear);

// "Paris applies DST but has no dates for 2031 to 2035: the clock is sent no
// DST period for those years."
std::string missingDstText(const MissingDst& missing);

}  // namespace quorlane
