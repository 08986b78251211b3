#pragma once
// The cities as the file keeps them: the lists [City] Name and [City] Display,
// and each city's own section (Attr, Rule, Zone and one entry per year). The
// only way in to city data for the rest of the program.

#include <string>
#include <string_view>
#include <vector>

#include "city_record.h"
#include "profile.h"

namespace quorlane {

std::vector<std::string> cityNames(const Profile& profile);
std::vector<std::string> displayNames(const Profile& profile);
// [City] Name as stored, for the duplicate test.
std::string cityNameList(const Profile& profile);

// A city's own values as stored ("" for a key that is missing).
struct StoredCity {
    std::string attr;
    std::string rule;
    std::string zone;  // the time zone it was taken from; "" for none

    bool followsZone() const { return !zone.empty(); }
    // The rule as the city editor opens it: seventeen zeros when none is stored.
    std::string_view ruleForEditor() const { return rule.empty() ? kDefaultRule : std::string_view(rule); }
};
StoredCity readCity(const Profile& profile, std::string_view name);
std::string readCityAttr(const Profile& profile, std::string_view name);
std::string readCityZone(const Profile& profile, std::string_view name);

// The year entry of `year` ("0101000001010000" when there is none).
std::string readYearEntry(const Profile& profile, std::string_view name, int year);
// Whether the city has an entry for `year` (missing or empty: none).
bool hasYearEntry(const Profile& profile, std::string_view name, int year);
WriteResult writeYearEntry(Profile& profile, std::string_view name, int year, std::string_view entry);
WriteResult writeCityAttr(Profile& profile, std::string_view name, const Attr& attr);
// An empty zone says the city no longer follows one (keys are never removed).
WriteResult writeCityZone(Profile& profile, std::string_view name, std::string_view zone);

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
