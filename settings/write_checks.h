#pragma once
// What a settings write refuses before it touches the file: names and values
// that would break the file or read back as something else.

#include <optional>
#include <string>
#include <string_view>

namespace quorlane {

// Why `value` cannot be written as `key` in `section` (all three UTF-8
// text), or nothing when it can: an empty name, a line break anywhere, "]" in
// a section name, "=" in a key name or ";" or "[" opening it, blanks around a
// name, or text that is not valid UTF-8.
std::optional<std::string> refusal(std::string_view section, std::string_view key, std::string_view value);

}  // namespace quorlane
