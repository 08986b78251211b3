#pragma once
// Whether a city's stored DST dates cover the ten years Send transmits. A
// city that applies DST but has no entry for a year is sent "no DST period"
// for it, so its clock goes wrong that year without a word.

#include <string>
#include <string_view>
#include <vector>

namespace quorlane {

class Profile;

inline constexpr int kSendYears = 10;

// The years from `startYear` to `startYear` + 9 that city `name` has no entry
// for (a key that is missing or empty), in order; none when the city does not
// apply DST.
std::vector<int> missingDstYears(const Profile& profile, std::string_view name, int startYear);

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
