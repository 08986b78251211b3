#pragma once
// Finding a zone by what the operator types, and the city name a zone suggests.

#include <string>
#include <string_view>
#include <vector>

namespace quorlane {

// Every zone name of the system's time-zone database, links included, sorted.
std::vector<std::string> availableZoneIds();

// Whether the system's time-zone database can load `zoneId` ("Europe/Paris",
// "US/Eastern", "Etc/GMT-3").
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
