#pragma once
// The hand-written bad Setting.ini, and a variant that adds what cannot sit
// in a text fixture: a 1 MB line and binary bytes (NUL, control bytes, bytes
// that are no valid UTF-8) in a key, a value and a city name.

#include <fstream>
#include <sstream>
#include <string>

namespace quorlane::test {

inline std::string badSettingsFixture() {
    std::ifstream in(std::string(QUORLANE_FIXTURES) + "/bad-Setting.ini", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string replaceOnce(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

inline std::string badSettingsWithBinary() {
    using namespace std::string_literals;
    std::string text = badSettingsFixture();
    text = replaceOnce(text, "Name=Paris,Rome,Oslo,Lima\n", "Name=Paris,Rome,Oslo,Lima,Bin\x01\xff\xfe"s + "ary\n");
    std::string huge = "Note=";
    for (int i = 0; huge.size() < 1024 * 1024; ++i) huge += "0123456789,+-abc\t";
    const std::string binary = "\x00\xff\x01[\x02]=\x7f\x80\n2008=\x00\x01\x02\x03\x1b\x7f\x80\xff\x0b\x0c\x0e\x0f\x10\x11\x12\x13\n"s;
    return replaceOnce(text, "[Oslo]\n", "[Oslo]\n" + huge + "\n" + binary);
}

// The bytes that differ between two versions of a file, after their common
// beginning and end: what `before` lost and what `after` gained.
struct ByteChange {
    std::string removed, added;
};
inline ByteChange byteChange(const std::string& before, const std::string& after) {
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    return {before.substr(prefix, before.size() - prefix - suffix), after.substr(prefix, after.size() - prefix - suffix)};
}

}  // namespace quorlane::test
