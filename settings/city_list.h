#pragma once
// The city lists and records as Add, Edit and Delete keep them: [City] Name,
// [City] Display and each city's Attr and Rule.

#include <string>
#include <string_view>
#include <vector>

#include "city_record.h"
#include "profile.h"

namespace quorlane {

inline constexpr std::string_view kCitySection = "City";
inline constexpr std::string_view kNameKey = "Name";
inline constexpr std::string_view kDisplayKey = "Display";

std::vector<std::string> cityNames(const Profile& profile);
std::vector<std::string> displayNames(const Profile& profile);

// Whether "," + name + "," occurs in "," + list + ",", both in upper case.
bool isDuplicateName(std::string_view list, std::string_view name);

// [City] Name without every exact "," + name + "," (scanning from the left).
std::string removeFromNameList(std::string_view list, std::string_view name);

// The city name matching `name` without regard to letter case, or empty.
std::string findCity(const Profile& profile, std::string_view name);

// Appends `name` to [City] Name (comma-list append).
WriteResult appendCityName(Profile& profile, std::string_view name);
// Removes `name` from [City] Name.
WriteResult removeCityName(Profile& profile, std::string_view name);
// Writes [name] Attr, then [name] Rule.
WriteResult writeCityRecord(Profile& profile, std::string_view name, const Attr& attr, const Rule& rule);

}  // namespace quorlane
