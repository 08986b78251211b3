#pragma once
// What the help texts and the README say of a number key, made from its row
// in device_settings.h so that none of them restates a bound or a default.

#include <span>
#include <string>

#include "device_settings.h"

namespace quorlane {

// "0 to 60000"; for a key that keeps its low bits, what happens outside too:
// "0 to 255; negative counts as 0; above 255 only the low 8 bits count (256 is 0, 257 is 1)".
std::string boundsText(const SettingKey& key);

// "Delay 0 to 60000 ms": the key, its bounds and its unit.
std::string boundsInUnits(const SettingKey& key);

// One entry of a command's help: the name in a column of `nameWidth` after
// `indent` blanks, then the meaning, the bounds and the default, wrapped
// under the meaning within `width` columns.
std::string keyHelpEntry(const SettingKey& key, int indent, int nameWidth, int width);

// `text`'s words (split at blanks) in lines of at most `width` columns, the
// first taken to start at column `indent` and each next one indented by it.
std::string wrapWords(const std::string& text, int indent, int width);

// The README's table of `keys`: key, meaning, bounds, default (Markdown).
std::string keyTableMarkdown(std::span<const SettingKey* const> keys);

}  // namespace quorlane
