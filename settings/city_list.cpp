#include "city_list.h"

#include "comma_list.h"
#include "name_case.h"

namespace quorlane {

namespace {

std::string cityList(const Profile& profile) { return profile.GetProfileString(kCitySection, kNameKey, ""); }

}  // namespace

std::vector<std::string> cityNames(const Profile& profile) { return readCommaList(cityList(profile)); }

std::vector<std::string> displayNames(const Profile& profile) {
    return readCommaList(profile.GetProfileString(kCitySection, kDisplayKey, ""));
}

bool isDuplicateName(std::string_view list, std::string_view name) {
    // Names hold no comma, so "," + name + "," occurring in "," + list + ","
    // means: equal to one of the listed names. With an empty list an empty
    // name matches (",," holds ",,"), so it is refused too.
    const std::string haystack = foldName("," + std::string(list) + ",");
    const std::string needle = foldName("," + std::string(name) + ",");
    return haystack.find(needle) != std::string::npos;
}

std::string removeFromNameList(std::string_view list, std::string_view name) {
    std::string text = "," + std::string(list) + ",";
    const std::string needle = "," + std::string(name) + ",";
    // Each match collapses to one comma, which may start the next match (",B,B,").
    for (std::size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos))
        text.replace(pos, needle.size(), ",");
    if (text.size() < 2) return {};
    return text.substr(1, text.size() - 2);
}

std::string findCity(const Profile& profile, std::string_view name) {
    for (const std::string& city : cityNames(profile)) {
        if (sameName(city, name)) return city;
    }
    return {};
}

// Each change reads the list and writes it back under one lock, so a name
// another program adds meanwhile is not lost.
WriteResult appendCityName(Profile& profile, std::string_view name) {
    Profile::Change change(profile);
    if (!change) return change.result();
    return profile.WriteProfileString(kCitySection, kNameKey, appendCommaList(cityList(profile), name));
}

WriteResult removeCityName(Profile& profile, std::string_view name) {
    Profile::Change change(profile);
    if (!change) return change.result();
    return profile.WriteProfileString(kCitySection, kNameKey, removeFromNameList(cityList(profile), name));
}

WriteResult writeCityRecord(Profile& profile, std::string_view name, const Attr& attr, const Rule& rule) {
    Profile::Change change(profile);
    if (!change) return change.result();
    if (WriteResult result = profile.WriteProfileString(name, kAttrKey, attr.format()); !result) return result;
    return profile.WriteProfileString(name, kRuleKey, rule.format());
}

}  // namespace quorlane
