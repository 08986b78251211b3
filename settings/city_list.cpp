#include "city_list.h"

#include "comma_list.h"

namespace quorlane {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string upperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = upper(c);
    return result;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

std::string cityList(const Profile& profile) { return profile.GetProfileString(kCitySection, kNameKey, ""); }

}  // namespace

std::vector<std::string> cityNames(const Profile& profile) { return readCommaList(cityList(profile)); }

std::vector<std::string> displayNames(const Profile& profile) {
    return readCommaList(profile.GetProfileString(kCitySection, kDisplayKey, ""));
}

bool isDuplicateName(std::string_view list, std::string_view name) {
    // With an empty list an empty name matches (",," holds ",,"), so it is refused too.
    const std::string haystack = upperCase("," + std::string(list) + ",");
    const std::string needle = upperCase("," + std::string(name) + ",");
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
        if (equalIgnoringCase(city, name)) return city;
    }
    return {};
}

WriteResult appendCityName(Profile& profile, std::string_view name) {
    return profile.WriteProfileString(kCitySection, kNameKey, appendCommaList(cityList(profile), name));
}

WriteResult removeCityName(Profile& profile, std::string_view name) {
    return profile.WriteProfileString(kCitySection, kNameKey, removeFromNameList(cityList(profile), name));
}

WriteResult writeCityRecord(Profile& profile, std::string_view name, const Attr& attr, const Rule& rule) {
    if (WriteResult result = profile.WriteProfileString(name, kAttrKey, attr.format()); !result) return result;
    return profile.WriteProfileString(name, kRuleKey, rule.format());
}

}  // namespace quorlane
