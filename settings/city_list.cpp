/*
 * Reads and writes the city settings through Profile: the comma-separated [City] Name list, the
 * Display list, and each city's own section, whose section name is the city name and whose keys
 * are Attr, Rule, Zone and one per year. Readers return the stored text or a default, and writers
 * pass on Profile's WriteResult. Edits to the name list go through inOneChange, so reading the old
 * list and writing the new one form one step. Duplicates and lookups ignore letter case, but
 * removal matches exactly.
 */
#include "city_list.h"

#include "comma_list.h"
#include "device_settings.h"
#include "name_case.h"

namespace quorlane {

namespace {

std::string cityList(const Profile& profile) { return cityNameList(profile); }

std::string cityValue(const Profile& profile, std::string_view name, const SettingKey& key) {
    return profile.GetProfileString(name, key.name, "");
}

}  // namespace

std::string cityNameList(const Profile& profile) {
    return profile.GetProfileString(key::kCityNames.section, key::kCityNames.name, "");
}

std::vector<std::string> cityNames(const Profile& profile) { return readCommaList(cityList(profile)); }

std::vector<std::string> displayNames(const Profile& profile) {
    return readCommaList(profile.GetProfileString(key::kDisplay.section, key::kDisplay.name, ""));
}

StoredCity readCity(const Profile& profile, std::string_view name) {
    // The values are listed in StoredCity's member order: attr, rule, zone.
    return {cityValue(profile, name, key::kAttr), cityValue(profile, name, key::kRule),
            cityValue(profile, name, key::kZone)};
}

std::string readCityAttr(const Profile& profile, std::string_view name) { return cityValue(profile, name, key::kAttr); }

std::string readCityZone(const Profile& profile, std::string_view name) { return cityValue(profile, name, key::kZone); }

std::string readYearEntry(const Profile& profile, std::string_view name, int year) {
    return profile.GetProfileString(name, yearKey(year), kDefaultYearEntry);
}

bool hasYearEntry(const Profile& profile, std::string_view name, int year) {
    return !profile.GetProfileString(name, yearKey(year)).empty();
}

WriteResult writeYearEntry(Profile& profile, std::string_view name, int year, std::string_view entry) {
    return profile.WriteProfileString(name, yearKey(year), entry);
}

WriteResult writeCityAttr(Profile& profile, std::string_view name, const Attr& attr) {
    return profile.WriteProfileString(name, key::kAttr.name, attr.format());
}

WriteResult writeCityZone(Profile& profile, std::string_view name, std::string_view zone) {
    return profile.WriteProfileString(name, key::kZone.name, zone);
}

bool isDuplicateName(std::string_view list, std::string_view name) {
    // Names hold no comma, so "," + name + "," occurring in "," + list + ","
    // means: equal to one of the listed names. With an empty list an empty
    // name matches (",," holds ",,"), so it is refused too.
    const std::string haystack = foldName("," + std::string(list) + ",");
    // Example: list "Oslo,Rome" and name "rome" give ",OSLO,ROME," and ",ROME,", so the name
    // counts as a duplicate.
    const std::string needle = foldName("," + std::string(name) + ",");
    return haystack.find(needle) != std::string::npos;
}

// Unlike isDuplicateName, this match is exact and case-sensitive. Example: list "A,B,B,C" and name
// "B" give ",A,B,B,C,", then ",A,B,C," and then ",A,C,", which returns "A,C".
std::string removeFromNameList(std::string_view list, std::string_view name) {
    std::string text = "," + std::string(list) + ",";
    const std::string needle = "," + std::string(name) + ",";
    // Each match collapses to one comma, which may start the next match (",B,B,").
    for (std::size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos))
        text.replace(pos, needle.size(), ",");
    // A list holding only the removed name, such as "B", shrinks to "," and yields an empty list.
    if (text.size() < 2) return {};
    return text.substr(1, text.size() - 2);
}

// Returns the first match in list order, spelt as the list stores it.
std::string findCity(const Profile& profile, std::string_view name) {
    for (const std::string& city : cityNames(profile)) {
        if (sameName(city, name)) return city;
    }
    return {};
}

// Each change reads the list and writes it back under one lock, so a name
// another program adds meanwhile is not lost.
WriteResult appendCityName(Profile& profile, std::string_view name) {
    return inOneChange(profile, [&] {
        return profile.WriteProfileString(key::kCityNames.section, key::kCityNames.name,
                                          appendCommaList(cityList(profile), name));
    });
}

WriteResult removeCityName(Profile& profile, std::string_view name) {
    return inOneChange(profile, [&] {
        return profile.WriteProfileString(key::kCityNames.section, key::kCityNames.name,
                                          removeFromNameList(cityList(profile), name));
    });
}

// Rule is written only when the Attr write succeeds; a failed Attr result is returned unchanged.
WriteResult writeCityRecord(Profile& profile, std::string_view name, const Attr& attr, const Rule& rule) {
    return inOneChange(profile, [&] {
        if (WriteResult result = writeCityAttr(profile, name, attr); !result) return result;
        return profile.WriteProfileString(name, key::kRule.name, rule.format());
    });
}

}  // namespace quorlane
