#pragma once
// The hand-written bad Setting.ini, and a variant that adds what cannot sit
// in a text fixture: a 1 MB line and binary bytes (NUL, control bytes, bytes
// that are no valid UTF-8) in a key, a value and a city name.

#include <string>

#include "temp_settings.h"

namespace quorlane::test {

inline std::string badSettingsFixture() { return fixture("bad-Setting.ini"); }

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

}  // namespace quorlane::test
