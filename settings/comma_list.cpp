#include "comma_list.h"

namespace quorlane {

namespace {

// An entry without the blanks around it: "Paris, Rome" names [Rome], as the
// Windows program finds it (the profile functions trim the section name
// they are given).
std::string trimmed(std::string_view entry) {
    const std::size_t begin = entry.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    return std::string(entry.substr(begin, entry.find_last_not_of(" \t") - begin + 1));
}

}  // namespace

std::vector<std::string> readCommaList(std::string_view value) {
    std::vector<std::string> entries;
    std::string rest(value);
    rest += ',';
    // An empty entry ends the list: "Paris,,London" holds only Paris. One of
    // blanks alone names no city and is passed over.
    for (std::size_t comma = rest.find(','); comma != 0; comma = rest.find(',')) {
        if (std::string entry = trimmed(std::string_view(rest).substr(0, comma)); !entry.empty())
            entries.push_back(std::move(entry));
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
