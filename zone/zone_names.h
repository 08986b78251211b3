#pragma once
// Finding a zone by what the operator types, and the city name a zone suggests.

#include <string>
#include <string_view>
#include <vector>

namespace quorlane {

// Every zone id the system knows, sorted.
std::vector<std::string> availableZoneIds();

// Whether the system knows `zoneId` (an IANA id such as "Europe/Paris").
bool zoneKnown(std::string_view zoneId);

// Whether `zoneId` matches the typed `filter`: letter case is ignored and a
// blank matches an underscore, so "paris", "new york" and "Europe/Paris" all
// find their zone. An empty filter matches everything.
bool zoneMatches(std::string_view zoneId, std::string_view filter);

// The ids of `ids` that match `filter`, in their order.
std::vector<std::string> filterZoneIds(const std::vector<std::string>& ids, std::string_view filter);

// The city part of a zone id, underscores as blanks: "America/New_York" ->
// "New York", "America/Argentina/Buenos_Aires" -> "Buenos Aires", "UTC" -> "UTC".
std::string suggestCityName(std::string_view zoneId);

}  // namespace quorlane
