// Zone analysis against the system's time-zone database, as one table over
// zones with different kinds of daylight-saving time.

#include <gtest/gtest.h>

#include <algorithm>

#include "compiled_zones.h"
#include "dst_rule.h"
#include "made_zones.h"
#include "tz_database.h"
#include "zone_analysis.h"
#include "zone_test_table.h"

using namespace quorlane;
using quorlane::test::kZoneTestYear;
using quorlane::test::ZoneCase;
using namespace std::chrono;

namespace {

class ZoneAnalysisTest : public ::testing::TestWithParam<ZoneCase> {};

// The UTC instant of a wall time of the entry's year, read in a zone of
// `offsetSeconds`.
sys_seconds instant(int y, int month, int day, int hour, int minute, int offsetSeconds) {
    return sys_days{year{y} / month / day} + hours{hour} + minutes{minute} - seconds{offsetSeconds};
}

}  // namespace

TEST_P(ZoneAnalysisTest, GivesTheCityRecord) {
    const ZoneCase& c = GetParam();
    const ZoneAnalysis a = analyseZone(c.zone, kZoneTestYear);
    ASSERT_TRUE(a.ok()) << a.error;
    EXPECT_EQ(a.attr().format(), c.attr);
    EXPECT_EQ(a.rule.format(), c.rule);
    EXPECT_EQ(a.ruleFits, c.ruleFits);
    ASSERT_EQ(a.years.size(), std::size_t(kDstYears));
    for (int i = 0; i < kDstYears; ++i) EXPECT_EQ(a.years[i].year, kZoneTestYear + i);
    EXPECT_EQ(a.years[0].entry.format(), c.entry2026);
    EXPECT_EQ(a.years[c.otherYear - kZoneTestYear].entry.format(), c.otherEntry);
}

TEST_P(ZoneAnalysisTest, FittingRuleOrTheReasonWhyNot) {
    const ZoneCase& c = GetParam();
    const ZoneAnalysis a = analyseZone(c.zone, kZoneTestYear);
    const bool saysNoRule = !a.notes.empty() && a.notes.back().find("No weekday rule") != std::string::npos;
    EXPECT_EQ(saysNoRule, a.dstApplies && !a.ruleFits);
    if (!a.ruleFits) return;
    for (const ZoneYear& y : a.years) EXPECT_EQ(evaluateRule(c.rule, y.year), y.entry.format()) << y.year;
}

// The stored start (standard time) and end (daylight time) are exactly where
// the zone's offset changes, in every one of the ten years.
TEST_P(ZoneAnalysisTest, EntriesAreTheZoneChanges) {
    const ZoneAnalysis a = analyseZone(GetParam().zone, kZoneTestYear);
    if (!a.dstApplies) GTEST_SKIP() << "no daylight-saving time";
    const LoadedZone loaded = TimeZoneDatabase::system().load(a.zoneId);
    ASSERT_TRUE(loaded.zone) << loaded.error;
    const auto offsetAt = [&](sys_seconds t) { return loaded.zone->typeAt(t).utcOffset; };
    const int standard = a.standardOffsetMinutes * 60, daylight = standard + a.advanceMinutes * 60;
    for (const ZoneYear& y : a.years) {
        const YearEntry& e = y.entry;
        const sys_seconds start = instant(y.year, e.startMonth, e.startDay, e.startHour, e.startMinute, standard);
        const sys_seconds end = instant(y.year, e.endMonth, e.endDay, e.endHour, e.endMinute, daylight);
        EXPECT_EQ(offsetAt(start - 1s), standard) << y.year;
        EXPECT_EQ(offsetAt(start), daylight) << y.year;
        EXPECT_EQ(offsetAt(end - 1s), daylight) << y.year;
        EXPECT_EQ(offsetAt(end), standard) << y.year;
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, ZoneAnalysisTest, ::testing::ValuesIn(quorlane::test::zoneCases()),
                         [](const auto& info) {
                             std::string name = info.param.zone;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The database keeps Irish winter time as a negative DST; the clock needs a
// forward summer advance from the winter offset.
TEST(ZoneAnalysis, NegativeDaylightSavingReadsAsSummerAdvance) {
    const ZoneAnalysis a = analyseZone("Europe/Dublin", kZoneTestYear);
    EXPECT_EQ(a.attr().format(), "+000010100");
    EXPECT_TRUE(a.ruleFits);
    EXPECT_EQ(a.years[0].entry.format(), "0329010010250200");
}


// TZDIR names the database; a changed rule there is read at once.
TEST(ZoneAnalysis, ReadsTheDatabaseTzdirNames) {
    const test::CompiledZones zones(test::madeZones());
    const test::ScopedEnv tzdir("TZDIR", zones.dir().string());
    ZoneAnalysis a = analyseZone("Test/North", kZoneTestYear);
    ASSERT_TRUE(a.ok()) << a.error;
    EXPECT_EQ(a.attr().format(), "+010010100");
    EXPECT_TRUE(a.ruleFits);
    EXPECT_EQ(a.years[0].entry.format(), "0329020010250300");

    zones.compile(test::madeZones("Nov Sun>=1"));
    a = analyseZone("Test/North", kZoneTestYear);
    EXPECT_TRUE(a.ruleFits);
    EXPECT_EQ(a.rule.format(), "14002020000100300");
    EXPECT_EQ(a.years[0].entry.format(), "0329020011010300");
    EXPECT_TRUE(a.notes.empty());
}

// A link and a fixed offset load like any zone, under the name as typed.
TEST(ZoneAnalysis, LinksAndFixedOffsets) {
    const test::CompiledZones zones(test::madeZones());
    const test::ScopedEnv tzdir("TZDIR", zones.dir().string());
    const ZoneAnalysis alias = analyseZone("Test/Alias", kZoneTestYear);
    ASSERT_TRUE(alias.ok()) << alias.error;
    EXPECT_EQ(alias.zoneId, "Test/Alias");
    EXPECT_EQ(alias.attr().format(), analyseZone("Test/North", kZoneTestYear).attr().format());
    const ZoneAnalysis fixed = analyseZone("Etc/GMT-3", kZoneTestYear);
    ASSERT_TRUE(fixed.ok()) << fixed.error;
    EXPECT_EQ(fixed.attr().format(), "+030000000");
    EXPECT_FALSE(fixed.dstApplies);
    EXPECT_TRUE(fixed.notes.empty());
    EXPECT_TRUE(fixed.wrongYears.empty());
    // Names of the system's database are not looked for elsewhere.
    const ZoneAnalysis paris = analyseZone("Europe/Paris", kZoneTestYear);
    EXPECT_EQ(paris.error, "\"Europe/Paris\" is not a time zone known to this system: there is no such file in " +
                               zones.dir().string() + ".");
}

// Every year in which the clock will show a wrong time is named: those with
// two pauses (the entry keeps one), and those whose pause lies within the
// year while the first year's runs over its turn (the clock reads all ten
// years as it reads the first).
TEST(ZoneAnalysis, NamesEveryYearTheClockShowsWrongly) {
    const test::CompiledZones zones(test::madeZones());
    const test::ScopedEnv tzdir("TZDIR", zones.dir().string());
    const ZoneAnalysis a = analyseZone("Test/Ramadan", kZoneTestYear);
    ASSERT_TRUE(a.ok()) << a.error;
    EXPECT_EQ(a.attr().format(), "+000010100");
    EXPECT_EQ(a.years[0].entry.format(), "0322020002150300");  // over the turn of the year
    EXPECT_EQ(a.years[4].entry.format(), "0210020012220300");  // 2030: within it
    EXPECT_EQ(a.wrongYears, (std::vector<int>{2029, 2030, 2031, 2032, 2033}));
    const auto noted = [&](const std::string& text) {
        return std::find(a.notes.begin(), a.notes.end(), text) != a.notes.end();
    };
    EXPECT_TRUE(noted("2029 has more than one daylight-saving period; the entry keeps the first start and the first end."));
    EXPECT_TRUE(noted("2033 has more than one daylight-saving period; the entry keeps the first start and the first end."));
    EXPECT_TRUE(noted("In 2030 to 2033 the daylight-saving period lies within the year, but the clock reads every "
                      "year's dates as it reads 2026's, whose period runs over the turn of the year."));
    EXPECT_TRUE(noted("The clock will show a wrong time at some point in 2029 to 2033."));
    // Taken in 2030, the mark is that year's: 2030 to 2032 are right, the years over the turn wrong.
    EXPECT_EQ(analyseZone("Test/Ramadan", 2030).wrongYears, (std::vector<int>{2033, 2034, 2035, 2036, 2037, 2038, 2039}));
}

// A city has one standard offset: the years after a change of it are named.
TEST(ZoneAnalysis, NamesTheYearsAfterAStandardOffsetChange) {
    const test::CompiledZones zones(test::madeZones());
    const test::ScopedEnv tzdir("TZDIR", zones.dir().string());
    const ZoneAnalysis a = analyseZone("Test/Shift", kZoneTestYear);
    ASSERT_TRUE(a.ok()) << a.error;
    EXPECT_EQ(a.attr().format(), "+030000000");
    EXPECT_EQ(a.wrongYears, (std::vector<int>{2028, 2029, 2030, 2031, 2032, 2033, 2034, 2035}));
    EXPECT_EQ(a.notes, (std::vector<std::string>{
                           "The zone's standard offset changes from +03:00 to +04:00 on 2028-03-26 02:00.",
                           "The clock will show a wrong time at some point in 2028 to 2035."}));
}

// A file cut off (zic -r) says nothing past its end: the ten years cannot be given.
TEST(ZoneAnalysis, AZoneWhoseDataEndTooSoonIsRefused) {
    const test::CompiledZones zones(test::madeZones(), "-b slim -r /@1830000000");
    const test::ScopedEnv tzdir("TZDIR", zones.dir().string());
    const ZoneAnalysis a = analyseZone("Test/North", kZoneTestYear);
    EXPECT_FALSE(a.ok());
    EXPECT_EQ(a.error, "\"Test/North\" does not cover 2026 to 2035: " + (zones.dir() / "Test/North").string() +
                           " says nothing of the time after 2027-12-28 13:20 UTC.");
    EXPECT_TRUE(a.years.empty());
}

TEST(ZoneAnalysis, UnknownZoneIsAnError) {
    for (const char* id : {"Europe/Atlantis", "", "paris"}) {
        const ZoneAnalysis a = analyseZone(id, kZoneTestYear);
        EXPECT_FALSE(a.ok()) << id;
        EXPECT_NE(a.error.find("not a time zone"), std::string::npos);
        EXPECT_TRUE(a.years.empty());
    }
}

TEST(ZoneAnalysis, FormatsOffsets) {
    const std::pair<int, const char*> cases[] = {{0, "+00:00"}, {60, "+01:00"}, {330, "+05:30"}, {-210, "-03:30"},
                                                 {-600, "-10:00"}, {840, "+14:00"}};
    for (const auto& [minutes, text] : cases) EXPECT_EQ(formatOffset(minutes), text);
}
