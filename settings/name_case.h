#pragma once
// One rule for letter case: section names, key names and city names are the
// same when they differ only in the case of any letter (Unicode simple case
// folding of the decoded text, not just A-Z), as the Windows profile
// functions compare them.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorlane {

// Whether UTF-8 names `a` and `b` are equal without regard to letter case.
bool sameName(std::string_view a, std::string_view b);
// `name` with every letter case-folded; equal for names that sameName() matches.
std::string foldName(std::string_view name);

// Hashing and comparison by sameName(), usable with string_view keys.
struct NoCaseHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const;
};
struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return sameName(a, b); }
};
template <class T>
using NoCaseMap = std::unordered_map<std::string, T, NoCaseHash, NoCaseEqual>;

}  // namespace quorlane
