#include <time.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "case_name.h"
#include "city_list.h"
#include "city_record.h"
#include "fixed_clock.h"
#include "dst_rule.h"
#include "pinned_clock.h"
#include "profile.h"
#include "temp_settings.h"
#include "zone_scope.h"

namespace quorlane {
namespace {

using namespace std::chrono;

struct RuleCase {
    const char* name;
    const char* rule;
    int year;
    const char* entry;
};

class RuleEvaluation : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleEvaluation, GivesTheYearEntry)
{
    EXPECT_EQ(evaluateRule(GetParam().rule, GetParam().year), GetParam().entry);
}

// Each boundary of the worked examples appears as the start or end of one rule.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, RuleEvaluation,
    ::testing::Values(
        // last Sunday of March 2007 (back 7 days to the 25th), first Sunday of April 2007 (the 1st)
        RuleCase{"LastSundayMarch2007_FirstSundayApril2007", "14002010000030200", 2007, "0325010004010200"},
        // second Sunday of March 2008, last Sunday of March 2008 (five Sundays: the 30th)
        RuleCase{"SecondSundayMarch2008_LastSundayMarch2008", "11002020040020100", 2008, "0309020003300100"},
        // last Sunday of October 2007 (back to the 28th), first Sunday of November 2007
        RuleCase{"LastSundayOctober2007_FirstSundayNovember2007", "14009010000100200", 2007, "1028010011040200"},
        // last Sunday of February 2007 (back to the 25th); end on the default first Sunday of January
        RuleCase{"LastSundayFebruary2007", "14001013000000000", 2007, "0225013001070000"},
        // last Thursday of February 2024: the 29th of a leap year
        RuleCase{"LastThursdayFebruary2024", "14401120000000000", 2024, "0229120001070000"},
        RuleCase{"EuropeanRule2007", "14002010040090200", 2007, "0325010010280200"},
        RuleCase{"UsRule2007", "11002020000100200", 2007, "0311020011040200"},
        RuleCase{"MissingRuleIsFirstSundayOfJanuary", "", 2007, "0107000001070000"},
        RuleCase{"UseRulesFlagIsNotRead", "04002010040090200", 2007, "0325010010280200"},
        RuleCase{"SouthernHemisphereEndsBeforeItStarts", "10009020000030300", 2007, "1007020004010300"},
        RuleCase{"WallClockHourKeptOnHostChangeDay", "11002020000100200", 2008, "0309020011020200"}),
    test::caseName);

// Hand-edited values outside the ranges the editor writes.
INSTANTIATE_TEST_SUITE_P(
    OutOfRangeFieldsClamped, RuleEvaluation,
    ::testing::Values(
        // week 9 -> last, weekday 9 -> Saturday, month 13 -> December, 99:75 -> 23:59
        RuleCase{"AllTooLarge", "19913997500000000", 2007, "1229235901070000"},
        RuleCase{"HourTwentyFour", "14002240040092400", 2007, "0325230010282300"},
        // month, hour and minute of -1
        RuleCase{"Negative", "100-1-1-100000000", 2007, "0107000001070000"},
        RuleCase{"NotDigits", "xAbcdefghijklmnop", 2007, "0107000001070000"},
        RuleCase{"Truncated", "14002", 2007, "0325000001070000"},
        RuleCase{"YearOutOfCalendarRange", "14002010040090200", 40000, "0328010010310200"}),
    test::caseName);

// Every day code in every year of a 400-year cycle names a real date of its
// month and weekday; "last" is never followed by another such weekday.
TEST(BoundaryDate, EveryDayCodeGivesItsWeekdayInItsMonth)
{
    for (int y = 2000; y < 2400; ++y) {
        for (int w = 0; w <= 4; ++w) {
            for (int d = 0; d <= 6; ++d) {
                for (int m = 0; m <= 11; ++m) {
                    const year_month_day date = boundaryDate(DayCode{w, d, m}, year{y});
                    ASSERT_TRUE(date.ok());
                    ASSERT_EQ(date.month(), month(unsigned(m + 1)));
                    ASSERT_EQ(weekday(sys_days(date)), weekday(unsigned(d)));
                    const unsigned day = unsigned(date.day());
                    if (w < 4)
                        ASSERT_EQ((day - 1) / 7, unsigned(w));
                    else
                        ASSERT_NE(year_month_day(sys_days(date) + days(7)).month(), date.month());
                }
            }
        }
    }
}

TEST(BoundaryDate, ClampsEachFieldIntoRange)
{
    EXPECT_EQ(boundaryDate(DayCode{7, 0, 2}, year{2007}), 2007y / March / 25d);
    EXPECT_EQ(boundaryDate(DayCode{0, 12, 2}, year{2007}), 2007y / March / 3d);  // Saturday
    EXPECT_EQ(boundaryDate(DayCode{0, 0, 40}, year{2007}), 2007y / December / 2d);
    EXPECT_EQ(boundaryDate(DayCode{-3, -1, -5}, year{2007}), 2007y / January / 7d);
}

// Year keys and the entries stored under them ("none": nothing).
using Entries = std::vector<std::pair<std::string, std::string>>;

// What the rule gives for each of the ten years from `first`, after `others`.
Entries withTenYears(Entries others, const char* rule, int first)
{
    for (int y = first; y < first + 10; ++y)
        others.emplace_back(yearKey(y), evaluateRule(rule, y));
    return others;
}

// Settings, a city and a clock; the year entries stored after the rule is applied.
struct ApplyCase {
    const char* name;
    std::string settings;
    const char* city;
    SysSeconds now;
    seconds utcOffset;
    Entries stored;
};

class ApplyDstRuleEntries : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(ApplyDstRuleEntries, AreStoredForTheTenYearsFromTheLocalYear)
{
    const ApplyCase& c = GetParam();
    test::TempSettings settings(c.settings);
    Profile profile(settings.path());
    ASSERT_TRUE(ApplyDstRule(profile, FixedClock(c.now, c.utcOffset), c.city));
    for (const auto& [key, entry] : c.stored)
        EXPECT_EQ(profile.GetProfileString(c.city, key, "none"), entry) << key;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyDstRuleEntries,
    ::testing::Values(
        ApplyCase{"TenYearsFromTheLocalYearAndNothingElse",
                  "[Paris]\nRule=14002010040090200\n2006=1111111111111111\n2017=2222222222222222\n", "Paris", test::kMarch2007, 8h,
                  withTenYears({{"2006", "1111111111111111"},
                                {"2017", "2222222222222222"},
                                {"2007", "0325010010280200"},
                                {"2008", "0330010010260200"}},
                               "14002010040090200", 2007)},
        // 20:00 UTC on New Year's Eve is already 2007 eight hours east.
        ApplyCase{"StartsFromTheLocalNotTheUtcYear", "[Tokyo]\nRule=11002020000100200\n", "Tokyo",
                  sys_days{2006y / December / 31d} + 20h, 8h,
                  {{"2006", "none"}, {"2007", "0311020011040200"}, {"2016", "0313020011060200"}, {"2017", "none"}}},
        ApplyCase{"MissingRuleWritesFirstSundayOfJanuary", "[Nowhere]\nAttr=+000000000\n", "Nowhere", test::kMarch2007, 0s,
                  {{"2007", "0107000001070000"}}}),
    test::caseName);

TEST(ApplyDstRule, ReportsAFailedWrite)
{
    test::TempSettings settings("[Paris]\nRule=14002010040090200\n");
    Profile profile(settings.path(), [](const std::filesystem::path&, const std::string&) {
        return WriteResult{"Setting.ini: no space left on device"};
    });
    const WriteResult result = ApplyDstRule(profile, FixedClock(test::kMarch2007, 0s), "Paris");
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, "Setting.ini: no space left on device");
}

// Whether the host's time-zone database, through the C library, has daylight
// time at `t` in the zone a ZoneScope set.
bool dstAt(sys_seconds t)
{
    const time_t tt = system_clock::to_time_t(t);
    tm parts{};
    localtime_r(&tt, &parts);
    return parts.tm_isdst > 0;
}

// The instant at which a boundary of `entry` (start at offset 0, end at 8)
// happens, given the zone's UTC offset at that wall-clock time.
sys_seconds boundaryInstant(const std::string& entry, std::size_t at, int year, hours utcOffset)
{
    const YearEntry e = YearEntry::parse(entry);
    const int m = at == 0 ? e.startMonth : e.endMonth;
    const int d = at == 0 ? e.startDay : e.endDay;
    const int h = at == 0 ? e.startHour : e.endHour;
    const int n = at == 0 ? e.startMinute : e.endMinute;
    const sys_days date{std::chrono::year{year} / month(unsigned(m)) / day(unsigned(d))};
    return date + hours(h) + minutes(n) - utcOffset;
}

// A rule, and a zone of the host's database that has followed it every year
// from `firstYear` to 2037, with its UTC offsets in standard and daylight time.
struct ZoneRuleCase {
    const char* name;
    const char* zone;
    const char* rule;
    int firstYear;
    hours standardOffset;
    hours daylightOffset;
};

class RuleAgainstZoneDatabase : public ::testing::TestWithParam<ZoneRuleCase> {};

TEST_P(RuleAgainstZoneDatabase, DstStartsAndEndsWhereTheZoneChanges)
{
    const ZoneRuleCase& c = GetParam();
    test::ZoneScope zone(c.zone);
    for (int y = c.firstYear; y <= 2037; ++y) {
        const std::string entry = evaluateRule(c.rule, y);
        const sys_seconds start = boundaryInstant(entry, 0, y, c.standardOffset);
        const sys_seconds end = boundaryInstant(entry, 8, y, c.daylightOffset);
        EXPECT_FALSE(dstAt(start - 1s)) << y;
        EXPECT_TRUE(dstAt(start)) << y;
        EXPECT_TRUE(dstAt(end - 1s)) << y;
        EXPECT_FALSE(dstAt(end)) << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Zones, RuleAgainstZoneDatabase,
    ::testing::Values(
        // 02:00 in normal time to 03:00 in summer time: both 01:00 UTC.
        ZoneRuleCase{"EuropeanRuleMatchesParis", "Europe/Paris", "14002020040090300", 1996, 1h, 2h},
        ZoneRuleCase{"UsRuleMatchesNewYorkSince2007", "America/New_York", "11002020000100200", 2007, -5h, -4h}),
    test::caseName);

// The sample settings shipped with the program: every city that uses its
// rule stores exactly what the rule gives for each stored year (New York:
// the second Sunday of March to the first Sunday of November).
TEST(SampleSettings, StoredYearsAreWhatTheRulesGive)
{
    const Profile sample(std::filesystem::path(QUORLANE_DOCS) / "sample-Setting.ini");
    EXPECT_EQ(sample.GetProfileString("New York", "Rule"), "11002020000100200");
    int checked = 0;
    for (const char* city : {"London", "Berlin", "New York", "Sydney"}) {
        const std::string rule = readCity(sample, city).rule;
        ASSERT_EQ(Rule::parse(rule).useRules, 1) << city;
        for (int year = 2026; year <= 2035; ++year, ++checked)
            EXPECT_EQ(sample.GetProfileString(city, yearKey(year)), evaluateRule(rule, year)) << city << " " << year;
    }
    EXPECT_EQ(checked, 40);
    EXPECT_EQ(sample.GetProfileString("New York", "2026"), "0308020011010200");
}

}  // namespace
}  // namespace quorlane
