/*
 * Builds the help and README wording for a SettingKey from its bounds, unit, meaning and default
 * fields. range() gives the plain bounds. For a key held as Hold::LowBits, wrapOf() adds the bit
 * count and the first two values that wrap, which boundsText() and keyHelpEntry() each phrase in
 * their own words. keyHelpEntry() pads the name into a column and passes the rest to wrapWords(),
 * whose continuation lines start under the text.
 */
#include "key_help.h"

#include <algorithm>
#include <bit>

namespace quorlane {

namespace {

std::string range(const SettingKey& key) { return std::to_string(key.min) + " to " + std::to_string(key.max); }

// For a key that keeps its low bits: how many, and the first two values that wrap.
struct Wrap {
    int bits;
    std::string first, second;
};
Wrap wrapOf(const SettingKey& key) {
    // For example, max 255 gives bit_width 8, with "256" and "257" as the first two values that
    // wrap. max is cast to unsigned before its width is taken.
    return {static_cast<int>(std::bit_width(static_cast<unsigned>(key.max))), std::to_string(key.max + 1),
            std::to_string(key.max + 2)};
}

}  // namespace

std::string wrapWords(const std::string& text, int indent, int width) {
    std::string out, line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // A line breaks only once it holds a word, so a word wider than the space left still goes
        // on a line of its own, unsplit. Two blanks in a row yield an empty word.
        if (!line.empty() && indent + static_cast<int>(line.size() + 1 + word.size()) > width) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        // Past the last word start becomes size + 1, which ends the loop.
        start = end + 1;
    }
    return out + line;
}

std::string boundsText(const SettingKey& key) {
    if (key.hold != Hold::LowBits) return range(key);
    const Wrap wrap = wrapOf(key);
    return range(key) + "; negative counts as " + std::to_string(key.min) + "; above " + std::to_string(key.max) +
           " only the low " + std::to_string(wrap.bits) + " bits count (" + wrap.first + " is 0, " + wrap.second +
           " is 1)";
}

std::string boundsInUnits(const SettingKey& key) {
    return std::string(key.name) + " " + range(key) + (key.unit.empty() ? "" : " " + std::string(key.unit));
}

std::string keyHelpEntry(const SettingKey& key, int indent, int nameWidth, int width) {
    std::string text = std::string(key.meaning) + ", " + range(key) + " (default " + std::to_string(key.deviceDefault);
    if (key.hold == Hold::LowBits) {
        const Wrap wrap = wrapOf(key);
        text += "; a negative value counts as " + std::to_string(key.min) + ", above " + std::to_string(key.max) +
                " only the low " + std::to_string(wrap.bits) + " bits count: " + wrap.first + " is 0, " + wrap.second +
                " is 1";
    }
    text += ")";
    std::string name(key.name);
    // The name gets at least one trailing blank, even past nameWidth: "Delay" with nameWidth 4
    // becomes "Delay " (6 columns), and wrapped lines then indent by indent + 6.
    name.resize(std::max<std::size_t>(name.size() + 1, static_cast<std::size_t>(nameWidth)), ' ');
    return std::string(indent, ' ') + name + wrapWords(text, indent + static_cast<int>(name.size()), width) + "\n";
}

std::string keyTableMarkdown(std::span<const SettingKey* const> keys) {
    std::string table = "| key | meaning | bounds | default |\n|---|---|---|---|\n";
    for (const SettingKey* key : keys) {
        table += "| `" + std::string(key->name) + "` | " + std::string(key->meaning) + " | " + boundsText(*key) + " | " +
                 std::to_string(key->deviceDefault) + " |\n";
    }
    return table;
}

}  // namespace quorlane
