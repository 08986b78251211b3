#include "zone_names.h"

#include <QTimeZone>

#include <algorithm>

namespace quorlane {

namespace {

// Lower case, with underscores as blanks, so typed names compare with ids.
std::string searchForm(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c == '_') c = ' ';
    }
    return result;
}

}  // namespace

std::vector<std::string> availableZoneIds() {
    std::vector<std::string> ids;
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) ids.push_back(id.toStdString());
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool zoneKnown(std::string_view zoneId) {
    return !zoneId.empty() && QTimeZone::isTimeZoneIdAvailable(QByteArray(zoneId.data(), qsizetype(zoneId.size())));
}

bool zoneMatches(std::string_view zoneId, std::string_view filter) {
    while (!filter.empty() && filter.front() == ' ') filter.remove_prefix(1);
    while (!filter.empty() && filter.back() == ' ') filter.remove_suffix(1);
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
    std::string name(slash == std::string_view::npos ? zoneId : zoneId.substr(slash + 1));
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

}  // namespace quorlane
