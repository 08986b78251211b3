/*
 * Parses and formats the fixed-position city texts. fieldText cuts a field and clamps it to the
 * text, and fieldNumber reads it the way atoi would, so a short or damaged text gives zeros rather
 * than failing. Each parse reads fixed positions, and each format writes them back with
 * zero-padded printf fields. cityNameProblem checks a name before it becomes a section name and a
 * list entry.
 */
#include "city_record.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace quorlane {

// Example: in "+0100", position 3 with width 2 gives "00" and position 4 gives "0"; position 5 and
// beyond give "".
std::string_view fieldText(std::string_view text, std::size_t pos, std::size_t width) {
    if (pos >= text.size()) return {};
    return text.substr(pos, width);
}

int fieldNumber(std::string_view text, std::size_t pos, std::size_t width) {
    return leadingNumber(fieldText(text, pos, width));
}

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
}  // namespace

// Example: " -12" skips the blank, sets negative, builds -1 and then -12, and returns -12.
int leadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulate as a negative number so INT_MIN is reachable; saturate on overflow.
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 - (text[i] - '0');
        // Because the value is long long, one more digit cannot overflow before this check.
        // Example: "2147483648" reaches exactly INT_MIN, so it passes here and saturates in the
        // final line.
        if (value < INT_MIN) return negative ? INT_MIN : INT_MAX;
    }
    if (negative) return int(value);
    // Negating INT_MIN would not fit in an int, so a positive magnitude above INT_MAX saturates.
    return value < -INT_MAX ? INT_MAX : int(-value);
}

bool dstAppliedFlag(std::string_view attrText) { return attrText.size() > 5 && attrText[5] == '1'; }

Attr Attr::parse(std::string_view text) {
    Attr attr;
    // The first character is taken as it is; it is not checked to be '+' or '-'.
    attr.sign = text.empty() ? '\0' : text[0];
    attr.adjustHours = fieldNumber(text, 1, 2);
    attr.adjustMinutes = fieldNumber(text, 3, 2);
    attr.dstApplied = dstAppliedFlag(text) ? 1 : 0;
    attr.advanceHours = fieldNumber(text, 6, 2);
    attr.advanceMinutes = fieldNumber(text, 8, 2);
    return attr;
}

std::string Attr::format() const {
    char buffer[80];
    // An Attr read from an empty value has no sign; it is written as "+" rather
    // than as a NUL byte in the settings file.
    const char signChar = sign == '\0' ? '+' : sign;
    // %.2d pads each field to two digits. Example: '-', 5, 30, 1, 1, 0 gives "-053010100".
    std::snprintf(buffer, sizeof buffer, "%c%.2d%.2d%d%.2d%.2d", signChar, adjustHours, adjustMinutes, dstApplied,
                  advanceHours, advanceMinutes);
    return buffer;
}

DayCode DayCode::unpack(int code) {
    // Example: 4103 gives week 4 (4103/1000), weekday 1 (41%10) and month 3 (4103%100).
    return DayCode{code / 1000, code / 100 % 10, code % 100};
}

Rule Rule::parse(std::string_view text) {
    Rule rule;
    rule.useRules = fieldNumber(text, 0, 1);
    // The month is the two digits at positions 3 and 4, so indexes 10 and 11 fit.
    rule.start.day = DayCode{fieldNumber(text, 1, 1), fieldNumber(text, 2, 1), fieldNumber(text, 3, 2)};
    rule.start.hour = fieldNumber(text, 5, 2);
    rule.start.minute = fieldNumber(text, 7, 2);
    rule.end.day = DayCode{fieldNumber(text, 9, 1), fieldNumber(text, 10, 1), fieldNumber(text, 11, 2)};
    rule.end.hour = fieldNumber(text, 13, 2);
    rule.end.minute = fieldNumber(text, 15, 2);
    return rule;
}

Rule Rule::parseForEditor(std::string_view text) {
    Rule rule;
    rule.useRules = fieldNumber(text, 0, 1);
    // The four digits are read as one number and then split by DayCode::unpack.
    rule.start.day = DayCode::unpack(fieldNumber(text, 1, 4));
    rule.start.hour = fieldNumber(text, 5, 2);
    rule.start.minute = fieldNumber(text, 7, 2);
    rule.end.day = DayCode::unpack(fieldNumber(text, 9, 4));
    rule.end.hour = fieldNumber(text, 13, 2);
    rule.end.minute = fieldNumber(text, 15, 2);
    return rule;
}

std::string Rule::format() const {
    char buffer[120];
    // pack() is printed with %.4d, so week 0 keeps its leading zero. Example: {0, 0, 2} gives
    // "0002".
    std::snprintf(buffer, sizeof buffer, "%d%.4d%.2d%.2d%.4d%.2d%.2d", useRules, start.day.pack(), start.hour,
                  start.minute, end.day.pack(), end.hour, end.minute);
    return buffer;
}

YearEntry YearEntry::parse(std::string_view text) {
    YearEntry e;
    int* fields[] = {&e.startMonth, &e.startDay, &e.startHour, &e.startMinute,
                     &e.endMonth,   &e.endDay,   &e.endHour,   &e.endMinute};
    // The entry as the program writes it, sixteen digits, reads without the
    // general field reader: every Send and check reads ten of these a city.
    const bool digits = text.size() >= 16 && std::all_of(text.begin(), text.begin() + 16, [](char c) {
        return c >= '0' && c <= '9';
    });
    for (std::size_t i = 0; i < 8; ++i)
        *fields[i] = digits ? (text[i * 2] - '0') * 10 + (text[i * 2 + 1] - '0') : fieldNumber(text, i * 2, 2);
    return e;
}

std::string YearEntry::format() const {
    char buffer[120];
    std::snprintf(buffer, sizeof buffer, "%.2d%.2d%.2d%.2d%.2d%.2d%.2d%.2d", startMonth, startDay, startHour,
                  startMinute, endMonth, endDay, endHour, endMinute);
    return buffer;
}

std::string yearKey(int year) { return std::to_string(year); }

// The checks run in order and the first problem found is returned. The empty check comes first, so
// front() and back() below always have a character.
std::optional<std::string> cityNameProblem(std::string_view name) {
    if (name.empty()) return "A city name cannot be empty.";
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f)
            return "A city name cannot contain a control character (such as a line break or a tab).";
    }
    if (name.find(',') != std::string_view::npos) return "A city name cannot contain a comma.";
    if (name.find_first_of("[]") != std::string_view::npos) return "A city name cannot contain \"[\" or \"]\".";
    if (name.front() == ' ' || name.back() == ' ') return "A city name cannot begin or end with a blank.";
    return std::nullopt;
}

}  // namespace quorlane
