#pragma once
// The comma list used by [City] Name and [City] Display: entries joined by ","
// with no leading or trailing comma; reading stops at the first empty entry,
// and takes each entry without the blanks around it.

#include <string>
#include <string_view>
#include <vector>

namespace quorlane {

std::vector<std::string> readCommaList(std::string_view value);
// The stored value, then "," when it is not empty, then the entry.
std::string appendCommaList(std::string_view value, std::string_view entry);
// Entries joined by ","; an empty list is the empty value.
std::string joinCommaList(const std::vector<std::string>& entries);

}  // namespace quorlane
