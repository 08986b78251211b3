#include "comma_list.h"

namespace quorlane {

std::vector<std::string> readCommaList(std::string_view value) {
    std::vector<std::string> entries;
    std::string rest(value);
    rest += ',';
    // An empty entry ends the list: "Paris,,London" holds only Paris.
    for (std::size_t comma = rest.find(','); comma != 0; comma = rest.find(',')) {
        entries.push_back(rest.substr(0, comma));
        rest.erase(0, comma + 1);
        if (rest.empty()) break;
    }
    return entries;
}

std::string appendCommaList(std::string_view value, std::string_view entry) {
    std::string result(value);
    if (!result.empty()) result += ',';
    result += entry;
    return result;
}

std::string joinCommaList(const std::vector<std::string>& entries) {
    std::string result;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) result += ',';
        result += entries[i];
    }
    return result;
}

}  // namespace quorlane
