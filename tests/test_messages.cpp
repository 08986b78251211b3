/*
 * Checks that the message builders produce the exact bytes sent over the port. Named cases compare
 * each built string with the bytes expected. DstEnd cases check how a stored DST end is moved back
 * by the advance, with carries across days, months and years. A seeded random test feeds
 * out-of-range numbers and arbitrary bytes and checks that every city-year message keeps its
 * length and stays printable. A layout test checks that each field sits at the offset the shared
 * layout gives it.
 */
#include <chrono>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "case_name.h"
#include "fixed_clock.h"
#include "messages.h"

namespace quorlane {
namespace {

using namespace std::chrono;

// built is computed when the suite is instantiated, before any test runs; the test only compares
// it with expected.
struct MessageCase {
    const char* name;
    std::string built;
    std::string expected;
};

class MessageBytes : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageBytes, AreExactlyAsExpected)
{
    EXPECT_EQ(GetParam().built, GetParam().expected);
}

// A date plus a time of day, as UTC seconds.
sys_seconds utc(year_month_day date, seconds time)
{
    return sys_days{date} + time;
}

// The host's clock in a zone eight hours east: local Thursday 15 March 2007 07:59:59.
std::string timeSetFromEasternHost()
{
    // 23:59:59 UTC on the 14th is 07:59:59 on the 15th locally; the expected message keeps the UTC
    // date and Wednesday (3).
    const FixedClock clock(utc(2007y / March / 14d, 23h + 59min + 59s), 8h);
    return timeSetMessage(clock.nowUtc());
}

// Entries read start MMDD HHMM, then end MMDD HHMM; Sydney's start month 10 is after its end month
// 03.
const std::string kParis2007 = "0325010010280200";
const std::string kSydney2007 = "1028020003250300";
// Start equals end at 1 January 00:00, as the no-DST case sends.
const std::string kNotStored = "0101000001010000";

// Time set reads YY MM DD, a weekday digit with Sunday 0, then HH MM SS: 2007-03-15 is Thursday,
// hence the 4. For city messages the dates come from the fifth argument and the over-new-year flag
// from the sixth, and the end is moved back by the advance: Paris 10280200 becomes 10280100, and
// 2100 is sent as year 00.
INSTANTIATE_TEST_SUITE_P(
    Examples, MessageBytes,
    ::testing::Values(
        MessageCase{"ClearMemory", clearMemoryMessage(1), "<ID01><Z*>\r\n"},
        MessageCase{"TimeSet", timeSetMessage(utc(2007y / March / 15d, 14h + 5min + 9s)), "<T0703154140509>\r\n"},
        MessageCase{"TimeSetIsUtcNotLocal", timeSetFromEasternHost(), "<T0703143235959>\r\n"},
        MessageCase{"TimeSetSunday", timeSetMessage(utc(2011y / January / 2d, 5s)), "<T1101020000005>\r\n"},
        MessageCase{"FormatTwentyFourHour", formatSetMessage(1, 1), "<ID01><H2>\r\n"},
        MessageCase{"FormatTwelveHour", formatSetMessage(1, 0), "<ID01><H1>\r\n"},
        MessageCase{"FormatNoneChosen", formatSetMessage(1, -1), "<ID01><H0>\r\n"},
        MessageCase{"DeviceSeven", formatSetMessage(7, 1), "<ID07><H2>\r\n"},
        MessageCase{"CityMidYearDst", cityYearMessage(1, 1, 2007, "+010010100", kParis2007, kParis2007),
                    "<ID01><Z01>07,+,0100,*, ,0100,03250100,10280100\r\n"},
        MessageCase{"CityDstOverNewYear", cityYearMessage(1, 2, 2007, "+100010100", kSydney2007, kSydney2007),
                    "<ID01><Z02>07,+,1000,*,*,0100,10280200,03250200\r\n"},
        MessageCase{"CityWithoutDst", cityYearMessage(1, 3, 2007, "-050000000", kNotStored, kNotStored),
                    "<ID01><Z03>07,-,0500, , ,0000,01010000,01010000\r\n"},
        MessageCase{"EndFallsBackIntoPreviousYear", cityYearMessage(1, 1, 2008, "+010010100", kNotStored, kParis2007),
                    "<ID01><Z01>08,+,0100,*, ,0100,01010000,12312300\r\n"},
        MessageCase{"OverNewYearFlagFromCurrentYear",
                    cityYearMessage(1, 2, 2009, "+100010100", kParis2007, kSydney2007),
                    "<ID01><Z02>09,+,1000,*,*,0100,03250100,10280100\r\n"},
        MessageCase{"CurrentYearMidYearClearsFlag",
                    cityYearMessage(1, 2, 2009, "+100010100", kSydney2007, kParis2007),
                    "<ID01><Z02>09,+,1000,*, ,0100,10280200,03250200\r\n"},
        MessageCase{"YearTwoThousand", cityYearMessage(12, 99, 2100, "+000010130", kParis2007, kParis2007),
                    "<ID12><Z99>00,+,0000,*, ,0130,03250100,10280030\r\n"}),
    test::caseName);

// Stored values shorter than their format, or with stray characters, take
// the default's character in each position that is missing or not a digit.
INSTANTIATE_TEST_SUITE_P(
    ShortOrGarbledValues, MessageBytes,
    ::testing::Values(
        MessageCase{"MissingAttr", cityYearMessage(1, 1, 2007, "", kParis2007, kParis2007),
                    "<ID01><Z01>07,+,0000, , ,0000,03250100,10280200\r\n"},
        MessageCase{"ShortAttr", cityYearMessage(1, 1, 2007, "-05", kParis2007, kParis2007),
                    "<ID01><Z01>07,-,0500, , ,0000,03250100,10280200\r\n"},
        MessageCase{"GarbledAttr", cityYearMessage(1, 1, 2007, "x1a0\r1,1x0", kParis2007, kParis2007),
                    "<ID01><Z01>07,+,1000,*, ,0100,03250100,10280100\r\n"},
        MessageCase{"EmptyEntries", cityYearMessage(1, 1, 2007, "+010010100", "", ""),
                    "<ID01><Z01>07,+,0100,*, ,0100,01010000,12312300\r\n"},
        MessageCase{"ShortEntry", cityYearMessage(1, 1, 2007, "+010010100", "0325", "1028"),
                    "<ID01><Z01>07,+,0100,*,*,0100,03250000,12312300\r\n"},
        MessageCase{"GarbledEntry", cityYearMessage(1, 1, 2007, "+010010100", "03250100xx28 200", kParis2007),
                    "<ID01><Z01>07,+,0100,*, ,0100,03250100,01280100\r\n"},
        MessageCase{"DeviceAboveRange", clearMemoryMessage(150), "<ID99><Z*>\r\n"},
        MessageCase{"DeviceBelowRange", formatSetMessage(-4, 1), "<ID00><H2>\r\n"},
        MessageCase{"SlotAboveRange", cityYearMessage(1, 120, 2007, "+010010100", kParis2007, kParis2007),
                    "<ID01><Z99>07,+,0100,*, ,0100,03250100,10280100\r\n"}),
    test::caseName);

// entry is a 16-digit stored value; end is the expected standard-time end, MMDDHHMM.
struct EndCase {
    const char* name;
    int year;
    const char* entry;
    const char* attr;
    const char* end;
};

class DstEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(DstEnd, MovesBackByTheAdvanceWithCarry)
{
    const EndCase& c = GetParam();
    // Worked carries: 2008's 03-01 00:00 minus 23:59 gives 02-29 00:01; 01-01 99:99 is 100h39m
    // past 1 January, so 01-05 04:39; 01-05 00:00 minus 99:99 wraps to 12-31 19:21 with no year
    // kept.
    EXPECT_EQ(dstEndInStandardTime(c.year, c.entry, c.attr), c.end);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DstEnd,
    ::testing::Values(EndCase{"OneHour", 2007, "0325010010280200", "+010010100", "10280100"},
                      EndCase{"NoAdvance", 2007, "0325010010280200", "+010000000", "10280200"},
                      EndCase{"IntoPreviousYear", 2008, "0101000001010000", "+010010100", "12312300"},
                      EndCase{"IntoLeapDay", 2008, "0000000003010000", "+000012359", "02290001"},
                      EndCase{"IntoCommonFebruary", 2007, "0000000003010000", "+000012359", "02280001"},
                      EndCase{"HalfHour", 2007, "0000000004010015", "+000010030", "03312345"},
                      // hand-edited values carry like any other arithmetic
                      EndCase{"MonthThirteen", 2007, "0000000013050100", "+000010100", "01050000"},
                      EndCase{"MonthZero", 2007, "0000000000050100", "+000010100", "12050000"},
                      EndCase{"AprilThirtyFirst", 2007, "0000000004310100", "+000010100", "05010000"},
                      EndCase{"DayZero", 2007, "0000000003000100", "+000010100", "02280000"},
                      EndCase{"HourTwentyFour", 2007, "0000000010282400", "+000010100", "10282300"},
                      EndCase{"HourAndMinuteNinetyNine", 2007, "0000000001019999", "+000000000", "01050439"},
                      EndCase{"AdvanceNinetyNine", 2007, "0000000001050000", "+000019999", "12311921"}),
    test::caseName);

// Strings shorter than CRLF fail. Bytes above 0x7E are rejected whether char is signed (they
// compare below 0x20) or unsigned (they compare above 0x7E).
bool printableLine(const std::string& message)
{
    if (message.size() < 2 || message.compare(message.size() - 2, 2, "\r\n") != 0)
        return false;
    // Stops before the final CRLF, which the first check has already matched.
    for (std::size_t i = 0; i + 2 < message.size(); ++i)
        if (message[i] < 0x20 || message[i] > 0x7e)
            return false;
    return true;
}

// Whatever bytes a hand-edited file holds, the message keeps its shape.
TEST(CityYearMessage, AnyStoredBytesGiveFortyNinePrintableBytes)
{
    // A fixed seed makes the 5000 cases the same on every run.
    std::mt19937 random(2007);
    auto text = [&] {
        // Up to 19 bytes of any value, including NUL, CR and LF.
        std::string s(random() % 20, '\0');
        for (char& c : s)
            c = char(random() % 256);
        return s;
    };
    for (int i = 0; i < 5000; ++i) {
        // Device and slot range over −100 to 199 and the year over −1000 to 10999, well outside
        // what the message can hold.
        const std::string message = cityYearMessage(int(random() % 300) - 100, int(random() % 300) - 100,
                                                     int(random() % 12000) - 1000, text(), text(), text());
        // 49 bytes counting the CRLF; ASSERT stops at the first bad message and prints it.
        ASSERT_EQ(message.size(), kCityYearLength);
        ASSERT_TRUE(printableLine(message)) << message;
        ASSERT_EQ(message.substr(0, 3), "<ID");
    }
}

// The layout the emulator reads by finds each field where the builder put it.
TEST(CityYearMessage, FieldsStandWhereTheLayoutSays)
{
    namespace f = layout::city_year;
    // An advance of 00:30 moves the end from 10280200 to 10280130.
    const std::string m = cityYearMessage(7, 12, 2007, "-013010030", kParis2007, kParis2007);
    const std::pair<layout::Field, std::string_view> fields[] = {
        {layout::kDevice, "07"}, {f::kSlot, "12"},    {f::kYear, "07"},       {f::kSign, "-"},
        {f::kOffset, "0130"},    {f::kDstApplied, "*"}, {f::kOverNewYear, " "}, {f::kAdvance, "0030"},
        {f::kStart, "03250100"}, {f::kEnd, "10280130"}};
    // Field::in cuts the field out at its offset, so a drifted layout shows which field moved.
    for (const auto& [field, value] : fields)
        EXPECT_EQ(field.in(m), value) << "at " << field.at << " in " << m;
    for (std::size_t comma : f::kCommas)
        EXPECT_EQ(m[comma], ',') << comma;
    // kSize is the length before the CRLF, 47 here.
    EXPECT_EQ(m.substr(f::kSize), "\r\n");
}

TEST(Messages, LengthsOfEveryKind)
{
    EXPECT_EQ(clearMemoryMessage(0).size(), kClearMemoryLength);
    // Out-of-range values still give a printable line of fixed length.
    EXPECT_EQ(formatSetMessage(99, 99).size(), kFormatSetLength);
    EXPECT_TRUE(printableLine(formatSetMessage(99, 99)));
    // The latest date two digits can hold; 2099-12-31 is a Thursday, hence the 4.
    EXPECT_EQ(timeSetMessage(utc(2099y / December / 31d, 23h + 59min + 59s)), "<T9912314235959>\r\n");
    // The epoch, 1970, still gives the fixed length.
    EXPECT_EQ(timeSetMessage(sys_seconds{}).size(), kTimeSetLength);
}

}  // namespace
}  // namespace quorlane
