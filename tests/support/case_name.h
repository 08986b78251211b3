#pragma once
// Names each case of a parameterised GoogleTest after its `name` field, so a
// failure reads "Suite/Instance.Test/TheCase".

#include <string>

namespace quorlane::test {

inline constexpr auto caseName = [](const auto& info) { return std::string(info.param.name); };

}  // namespace quorlane::test
