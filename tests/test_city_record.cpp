/*
 * Tests for a city's fixed-width text records: field readers that tolerate short or malformed
 * text, the Attr offset record, packed day codes, the weekday Rule record, per-year YearEntry
 * records and the city name check. Each record parses from and formats to a fixed run of
 * characters, and the round-trip cases require format() to give back the parsed text unchanged.
 */
#include "city_record.h"

#include <gtest/gtest.h>

namespace quorlane {
namespace {

// fieldText returns at most width characters from pos and an empty string past the end, never an
// error.
TEST(CityRecord, FieldTextYieldsWhatExists) {
    EXPECT_EQ(fieldText("0325010010280200", 14, 2), "00");
    EXPECT_EQ(fieldText("0325", 3, 2), "5");
    EXPECT_EQ(fieldText("0325", 4, 2), "");
    EXPECT_EQ(fieldText("", 9, 1), "");
}

// fieldNumber reads up to width characters from pos, skips a leading blank, takes an optional sign
// and stops at the first non-digit: "9a9" gives 9, while "ab12" and a position past the end give
// 0.
TEST(CityRecord, FieldNumberReadsLeadingDigits) {
    const struct {
        const char* text;
        std::size_t pos, width;
        int expected;
    } cases[] = {{"+053000000", 1, 2, 5}, {"x 7y", 1, 2, 7},  {"-3", 0, 2, -3}, {"+4", 0, 2, 4},
                 {"ab12", 0, 4, 0},       {"12", 5, 2, 0},    {"1", 0, 2, 1},  {"", 0, 2, 0},
                 {"9a9", 0, 3, 9}};
    for (const auto& c : cases) EXPECT_EQ(fieldNumber(c.text, c.pos, c.width), c.expected) << c.text << "@" << c.pos;
}

// Values past the int range clamp to the int limits instead of wrapping, long runs of leading
// zeros do not overflow, and a lone sign reads as 0.
TEST(CityRecord, LeadingNumberSaturates) {
    EXPECT_EQ(leadingNumber("2147483647"), 2147483647);
    EXPECT_EQ(leadingNumber("2147483648"), 2147483647);
    EXPECT_EQ(leadingNumber("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(leadingNumber("-2147483649"), -2147483647 - 1);
    EXPECT_EQ(leadingNumber("00000000000000000000042"), 42);
    EXPECT_EQ(leadingNumber("-"), 0);
}

// Attr text is a sign, two-digit offset hours and minutes, one DST digit, then two-digit advance
// hours and minutes: "-080010100" is -, 08, 00, 1, 01, 00.
TEST(CityRecord, AttrRoundTrips) {
    const Attr ahead = Attr::parse("+053000000");
    EXPECT_EQ(ahead.sign, '+');
    EXPECT_EQ(ahead.adjustHours, 5);
    EXPECT_EQ(ahead.adjustMinutes, 30);
    EXPECT_EQ(ahead.dstApplied, 0);
    EXPECT_EQ(ahead.format(), "+053000000");

    const Attr behind = Attr::parse("-080010100");
    EXPECT_EQ(behind.sign, '-');
    EXPECT_EQ(behind.adjustHours, 8);
    EXPECT_EQ(behind.dstApplied, 1);
    EXPECT_EQ(behind.advanceHours, 1);
    EXPECT_EQ(behind.advanceMinutes, 0);
    EXPECT_EQ(behind.format(), "-080010100");
}

// Missing fields read as 0; a missing sign parses as '\0', but format() writes '+' in its place.
TEST(CityRecord, EmptyAttrHasNoSignAndZeros) {
    const Attr empty = Attr::parse("");
    EXPECT_EQ(empty.sign, '\0');
    EXPECT_EQ(empty.adjustHours + empty.adjustMinutes + empty.dstApplied + empty.advanceHours + empty.advanceMinutes, 0);
    EXPECT_EQ(empty.format(), "+000000000");  // never a NUL byte in the file

    const Attr cut = Attr::parse("+0530");
    EXPECT_EQ(cut.adjustMinutes, 30);
    EXPECT_EQ(cut.dstApplied, 0);
}

// pack() is week*1000 + weekday*100 + month and unpack splits the same way, so 402 is week 0,
// weekday 4, month 2.
TEST(CityRecord, DayCodePacksWeekWeekdayMonth) {
    EXPECT_EQ((DayCode{4, 6, 11}.pack()), 4611);
    EXPECT_EQ(DayCode{}.pack(), 0);
    const DayCode last = DayCode::unpack(4611);
    EXPECT_EQ(last.week, 4);
    EXPECT_EQ(last.weekday, 6);
    EXPECT_EQ(last.month, 11);
    const DayCode march = DayCode::unpack(402);
    EXPECT_EQ(march.week, 0);
    EXPECT_EQ(march.weekday, 4);
    EXPECT_EQ(march.month, 2);
}

// Rule text is the use-rules digit, then for start and end a four-digit day code and two-digit
// hour and minute: 1, 4002, 01, 00, 4009, 02, 00.
TEST(CityRecord, RuleParsesAndFormats) {
    const Rule europe = Rule::parse("14002010040090200");
    EXPECT_EQ(europe.useRules, 1);
    EXPECT_EQ(europe.start.day.week, 4);
    EXPECT_EQ(europe.start.day.weekday, 0);
    EXPECT_EQ(europe.start.day.month, 2);
    EXPECT_EQ(europe.start.hour, 1);
    EXPECT_EQ(europe.start.minute, 0);
    EXPECT_EQ(europe.end.day.week, 4);
    EXPECT_EQ(europe.end.day.month, 9);
    EXPECT_EQ(europe.end.hour, 2);
    EXPECT_EQ(europe.format(), "14002010040090200");

    const Rule us = Rule::parse("11002020000100200");
    EXPECT_EQ(us.start.day.week, 1);
    EXPECT_EQ(us.end.day.month, 10);
    EXPECT_EQ(us.format(), "11002020000100200");

    EXPECT_EQ(Rule{}.format(), kDefaultRule);
    EXPECT_EQ(Rule::parse("").format(), kDefaultRule);
}

// parse reads the week, weekday and month digits one by one, so "12 5" gives 1, 2 and a blank-led
// month 5; parseForEditor reads those four characters as one number, 12, which unpacks as week 0,
// weekday 0, month 12, and a short text such as "14611" still yields the start code whole.
TEST(CityRecord, EditorReadsDayCodesWhole) {
    // Hand-edited text where one-by-one and whole reads differ.
    const std::string text = "112 5010000120200";
    const Rule fieldByField = Rule::parse(text);
    EXPECT_EQ(fieldByField.start.day.week, 1);
    EXPECT_EQ(fieldByField.start.day.weekday, 2);
    EXPECT_EQ(fieldByField.start.day.month, 5);
    const Rule editor = Rule::parseForEditor(text);
    EXPECT_EQ(editor.start.day.week, 0);
    EXPECT_EQ(editor.start.day.weekday, 0);
    EXPECT_EQ(editor.start.day.month, 12);
    EXPECT_EQ(editor.end.day.pack(), 12);
    EXPECT_EQ(editor.start.hour, 1);
    EXPECT_EQ(editor.end.hour, 2);
    EXPECT_EQ(Rule::parseForEditor("14611").start.day.pack(), 4611);
}

// YearEntry text is month, day, hour and minute of the start, then of the end, two digits each: 03
// 25 01 00, then 10 28 02 00; yearKey writes the year as a plain number.
TEST(CityRecord, YearEntryRoundTrips) {
    const YearEntry e = YearEntry::parse("0325010010280200");
    EXPECT_EQ(e.startMonth, 3);
    EXPECT_EQ(e.startDay, 25);
    EXPECT_EQ(e.startHour, 1);
    EXPECT_EQ(e.startMinute, 0);
    EXPECT_EQ(e.endMonth, 10);
    EXPECT_EQ(e.endDay, 28);
    EXPECT_EQ(e.endHour, 2);
    EXPECT_EQ(e.format(), "0325010010280200");
    EXPECT_EQ(YearEntry{}.format(), kDefaultYearEntry);
    EXPECT_EQ(YearEntry::parse("").startMonth, 0);
    EXPECT_EQ(yearKey(2007), "2007");
}

// Non-ASCII bytes and inner blanks are allowed; each kind of fault has its own message, and DEL
// (0x7f) counts as a control character alongside line breaks and tabs.
TEST(CityRecord, CityNameProblems) {
    EXPECT_EQ(cityNameProblem("Paris"), std::nullopt);
    EXPECT_EQ(cityNameProblem("S\xC3\xA3o Paulo"), std::nullopt);
    EXPECT_EQ(cityNameProblem("New York"), std::nullopt);
    EXPECT_EQ(cityNameProblem(""), "A city name cannot be empty.");
    EXPECT_EQ(cityNameProblem("Paris,London"), "A city name cannot contain a comma.");
    EXPECT_EQ(cityNameProblem("[Paris"), "A city name cannot contain \"[\" or \"]\".");
    EXPECT_EQ(cityNameProblem("Par]is"), "A city name cannot contain \"[\" or \"]\".");
    for (const char* name : {"Par\nis", "Par\tis", "Paris\r", "a\x7f"})
        EXPECT_EQ(cityNameProblem(name),
                  "A city name cannot contain a control character (such as a line break or a tab).")
            << name;
    EXPECT_EQ(cityNameProblem(" Paris"), "A city name cannot begin or end with a blank.");
    EXPECT_EQ(cityNameProblem("Paris "), "A city name cannot begin or end with a blank.");
}

}  // namespace
}  // namespace quorlane
