/*
 * Matches typed text against zone ids from the system database and derives a city name from an id.
 * Both the id and the filter pass through searchForm, so matching is a case-insensitive substring
 * test in which blanks and underscores are equal.
 */
#include "zone_names.h"

#include <algorithm>

#include "tz_database.h"

namespace quorlane {

namespace {

// Lower case, with underscores as blanks, so typed names compare with ids.
std::string searchForm(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        // Only ASCII letters are folded.
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c == '_') c = ' ';
    }
    return result;
}

}  // namespace

std::vector<std::string> availableZoneIds() { return TimeZoneDatabase::system().names(); }

bool zoneKnown(std::string_view zoneId) { return TimeZoneDatabase::system().load(zoneId).zone.has_value(); }

bool zoneMatches(std::string_view zoneId, std::string_view filter) {
    while (!filter.empty() && filter.front() == ' ') filter.remove_prefix(1);
    while (!filter.empty() && filter.back() == ' ') filter.remove_suffix(1);
    // An all-blank filter trims to empty, and find("") returns 0, so it matches every id; "  new
    // york " becomes "new york", which is found in "america/new york".
    return searchForm(zoneId).find(searchForm(filter)) != std::string::npos;
}

std::vector<std::string> filterZoneIds(const std::vector<std::string>& ids, std::string_view filter) {
    std::vector<std::string> result;
    for (const std::string& id : ids)
        if (zoneMatches(id, filter)) result.push_back(id);
    return result;
}

std::string suggestCityName(std::string_view zoneId) {
    const std::size_t slash = zoneId.rfind('/');
    // An id with no slash is used whole.
    std::string name(slash == std::string_view::npos ? zoneId : zoneId.substr(slash + 1));
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

}  // namespace quorlane
