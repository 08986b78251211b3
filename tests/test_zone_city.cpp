// Cities taken from a time zone: creating, updating in place, and checking
// them against the zone.

#include <gtest/gtest.h>

#include "city_check.h"
#include "city_list.h"
#include "dst_coverage.h"
#include "fixed_clock.h"
#include "dst_rule.h"
#include "profile.h"
#include "temp_settings.h"
#include "zone_check.h"
#include "zone_city.h"
#include "zone_test_table.h"

using namespace quorlane;
using namespace std::chrono;
using quorlane::test::kZoneTestYear;

namespace {

const std::string kThreeCities =
    "[City]\nName=Rome,Paris,Oslo\nDisplay=Oslo,Paris,Rome\n"
    "[Paris]\nAttr=+050000000\nRule=00000000000000000\n2019=0101000001010000\n"
    "[Rome]\nAttr=+010000000\n"
    "[Oslo]\nAttr=+010000000\n";

struct ZoneCityTest : ::testing::Test {
    FixedClock clock{sys_days{year{kZoneTestYear} / June / 15} + 12h, 0s};

    ZoneCityOutcome take(Profile& profile, const std::string& name, const std::string& zone) {
        return writeCityFromZone(profile, clock, name, analyseZone(zone, kZoneTestYear));
    }
};

}  // namespace

// Each zone gets a fresh settings file holding only Rome, so every pass creates Here and appends
// it after Rome in the Name list.
TEST_F(ZoneCityTest, CreatingWritesTheWholeRecordFromEveryZone) {
    for (const test::ZoneCase& c : test::zoneCases()) {
        test::TempSettings dir("[City]\nName=Rome\n");
        Profile profile(dir.path());
        const ZoneCityOutcome outcome = take(profile, "Here", c.zone);
        ASSERT_TRUE(outcome.result) << outcome.result.error;
        EXPECT_TRUE(outcome.created);
        EXPECT_EQ(profile.GetProfileString("City", "Name"), "Rome,Here");
        EXPECT_EQ(profile.GetProfileString("Here", "Attr"), c.attr) << c.zone;
        EXPECT_EQ(profile.GetProfileString("Here", "Rule"), c.rule) << c.zone;
        EXPECT_EQ(profile.GetProfileString("Here", "Zone"), c.zone);
        EXPECT_EQ(profile.GetProfileString("Here", "2026"), c.entry2026) << c.zone;
        EXPECT_EQ(profile.GetProfileString("Here", yearKey(c.otherYear)), c.otherEntry) << c.zone;
        // The ten entries run from 2026 to 2035: the last one holds a full 16-character entry, and
        // the year after it gets none.
        EXPECT_EQ(profile.GetProfileString("Here", "2035").size(), 16u);
        EXPECT_EQ(profile.GetProfileString("Here", "2036"), "");
    }
}

// The rule would give the first Sunday of April 2029; the zone changes on the 8th.
TEST_F(ZoneCityTest, EntriesComeFromTransitionsWhenNoRuleFits) {
    test::TempSettings dir;
    Profile profile(dir.path());
    ASSERT_TRUE(take(profile, "Santiago", "America/Santiago").result);
    // Santiago is still given a Rule, but evaluated for 2029 it ends on 04-01, the first Sunday of
    // April, while the stored 2029 entry ends on 04-08, where the zone really changes.
    const std::string rule = profile.GetProfileString("Santiago", "Rule");
    EXPECT_EQ(rule[0], '0');
    EXPECT_EQ(evaluateRule(rule, 2029), "0902000004010000");
    EXPECT_EQ(profile.GetProfileString("Santiago", "2029"), "0902000004080000");
}

TEST_F(ZoneCityTest, UpdatingKeepsThePlaceAndTheStoredSpelling) {
    test::TempSettings dir(kThreeCities);
    Profile profile(dir.path());
    // The name matches the stored Paris whatever its case. The outcome reports the stored
    // spelling, and the file searches below show that the section header keeps it.
    const ZoneCityOutcome outcome = take(profile, "PARIS", "Europe/Paris");
    ASSERT_TRUE(outcome.result) << outcome.result.error;
    EXPECT_FALSE(outcome.created);
    EXPECT_EQ(outcome.name, "Paris");
    EXPECT_EQ(profile.GetProfileString("City", "Name"), "Rome,Paris,Oslo");
    EXPECT_EQ(profile.GetProfileString("City", "Display"), "Oslo,Paris,Rome");
    EXPECT_EQ(profile.GetProfileString("Paris", "Attr"), "+010010100");
    // Only the ten years from the test year are written, so the 2019 entry survives beside the new
    // Attr.
    EXPECT_EQ(profile.GetProfileString("Paris", "2019"), "0101000001010000") << "older entries stay";
    EXPECT_NE(dir.read().find("[Paris]"), std::string::npos);
    EXPECT_EQ(dir.read().find("[PARIS]"), std::string::npos);
}

TEST_F(ZoneCityTest, FollowingNoZoneEmptiesAZoneKeyOnly) {
    test::TempSettings dir(kThreeCities);
    Profile profile(dir.path());
    ASSERT_TRUE(take(profile, "Paris", "Europe/Paris").result);
    // An empty zone sets the key to an empty value rather than removing it, and the "unset"
    // default tells the two apart. A city with an empty Zone is then no longer checked.
    ASSERT_TRUE(followZone(profile, clock, "Paris", ""));
    EXPECT_EQ(profile.GetProfileString("Paris", "Zone", "unset"), "");
    EXPECT_TRUE(checkZoneCities(profile, kZoneTestYear).empty());

    const std::string before = dir.read();
    // Rome never had a Zone key, so following no zone must leave the file byte for byte as it was.
    ASSERT_TRUE(followZone(profile, clock, "Rome", ""));
    EXPECT_EQ(dir.read(), before) << "a city that never had a zone gets no key";
}

TEST_F(ZoneCityTest, RefusesBadNamesAndUnknownZonesWritingNothing) {
    // A comma would clash with the comma-separated Name list, and Europe/Lyon is not a database
    // zone. Each refusal must come before any write, so the file stays identical to kThreeCities.
    const std::pair<const char*, const char*> cases[] = {
        {"Paris,Lyon", "Europe/Paris"}, {"", "Europe/Paris"}, {"Paris", "Europe/Lyon"}, {"Oslo", ""}};
    for (const auto& [name, zone] : cases) {
        test::TempSettings dir(kThreeCities);
        Profile profile(dir.path());
        const ZoneCityOutcome outcome = take(profile, name, zone);
        EXPECT_FALSE(outcome.result) << name << " / " << zone;
        EXPECT_FALSE(outcome.result.error.empty());
        EXPECT_EQ(dir.read(), kThreeCities);
    }
}

TEST_F(ZoneCityTest, FailedWriteIsReported) {
    test::TempSettings dir(kThreeCities);
    // The injected writer fails every write with the text it returns, so the outcome must carry
    // that text rather than report success.
    Profile profile(dir.path(), [](const std::filesystem::path& path, const std::string&) {
        return WriteResult{path.string() + ": No space left on device"};
    });
    const ZoneCityOutcome outcome = take(profile, "Lyon", "Europe/Paris");
    EXPECT_NE(outcome.result.error.find("No space left"), std::string::npos);
}

TEST_F(ZoneCityTest, CheckFindsHandEditsAndTakesTheZoneDates) {
    test::TempSettings dir(kThreeCities);
    Profile profile(dir.path());
    ASSERT_TRUE(take(profile, "Paris", "Europe/Paris").result);
    ASSERT_TRUE(take(profile, "Sydney", "Australia/Sydney").result);
    // Only Paris and Sydney have a Zone key. Rome and Oslo are skipped, and the results follow the
    // Name list, with Paris first.
    const auto clean = checkZoneCities(profile, kZoneTestYear);
    ASSERT_EQ(clean.size(), 2u) << "cities without a zone are not checked";
    EXPECT_FALSE(clean[0].differs());
    EXPECT_FALSE(clean[1].differs());

    ASSERT_TRUE(profile.WriteProfileString("Sydney", "2028", "1008020004090300"));
    ASSERT_TRUE(profile.WriteProfileString("Sydney", "Attr", "+100010030"));
    const auto edited = checkZoneCities(profile, kZoneTestYear);
    ASSERT_EQ(edited.size(), 2u);
    EXPECT_FALSE(edited[0].differs());
    const ZoneCityCheck& sydney = edited[1];
    EXPECT_EQ(sydney.city, "Sydney");
    EXPECT_TRUE(sydney.attrDiffers);
    EXPECT_EQ(sydney.storedAttr, "+100010030");
    ASSERT_EQ(sydney.differences.size(), 1u);
    EXPECT_EQ(sydney.differences[0].year, 2028);
    EXPECT_EQ(sydney.differences[0].stored, "1008020004090300");
    EXPECT_EQ(sydney.differences[0].zone, "1001020004020300");

    // Taking the zone dates rewrites both the edited year and Attr, after which a single-city
    // check finds nothing.
    ASSERT_TRUE(takeZoneDates(profile, sydney));
    EXPECT_FALSE(checkZoneCity(profile, "Sydney", kZoneTestYear).differs());
    EXPECT_EQ(profile.GetProfileString("Sydney", "Attr"), "+100010100");
}

TEST_F(ZoneCityTest, MissingEntriesDifferAndZoneWithoutDstIgnoresThem) {
    test::TempSettings dir(
        "[City]\nName=Paris,Kolkata,Gone\n"
        "[Paris]\nAttr=+010010100\nZone=Europe/Paris\n"
        "[Kolkata]\nAttr=+053000000\nZone=Asia/Kolkata\n"
        "[Gone]\nAttr=+010000000\nZone=Europe/Atlantis\n");
    Profile profile(dir.path());
    const auto checks = checkZoneCities(profile, kZoneTestYear);
    ASSERT_EQ(checks.size(), 3u);
    // Paris has a Zone but no year entries, so all ten years differ, and the empty stored entry is
    // reported as 0101000001010000.
    EXPECT_EQ(checks[0].differences.size(), std::size_t(kDstYears));
    EXPECT_EQ(checks[0].differences[0].stored, "0101000001010000");
    // Kolkata's zone has no daylight-saving time, so its missing entries are no difference. Gone's
    // zone cannot be loaded, which counts as differing, and taking its dates fails.
    EXPECT_FALSE(checks[1].differs());
    EXPECT_TRUE(checks[2].differs());
    EXPECT_FALSE(checks[2].zone.ok());
    EXPECT_FALSE(takeZoneDates(profile, checks[2]));
}

// What the clock shows from the stored values against the zone: a year edited
// by hand is wrong until taken; a missing year is left to the missing-dates
// warning; a city without a zone is judged by its own dates.
TEST_F(ZoneCityTest, YearsShownWrongFromTheStoredValues) {
    // Hobart's 2026 and 2027 run from October to April, over the turn of the year. 2028 starts
    // where it ends, 2029 and 2031 run from April to October, and 2030 is absent. Plain applies no
    // DST.
    test::TempSettings dir(
        "[City]\nName=Sydney,Hobart,Plain\nDisplay=Sydney,Hobart,Plain\n"
        "[Hobart]\nAttr=+100010100\n2026=1004020004050300\n2027=1003020004040300\n2028=0101000001010000\n"
        "2029=0402020010010300\n2031=0405020010040300\n"
        "[Plain]\nAttr=+100000100\n2029=0402020010010300\n");
    Profile profile(dir.path());
    ASSERT_TRUE(take(profile, "Sydney", "Australia/Sydney").result);
    EXPECT_TRUE(storedYearsShownWrong(profile, "Sydney", kZoneTestYear).empty());
    // Hand-editing 2028 makes it wrong. 2030 is emptied but not named, since a missing year is
    // left to the missing-dates warning.
    ASSERT_TRUE(profile.WriteProfileString("Sydney", "2028", "1008020004090300"));
    ASSERT_TRUE(profile.WriteProfileString("Sydney", "2030", ""));
    EXPECT_EQ(storedYearsShownWrong(profile, "Sydney", kZoneTestYear), (std::vector<int>{2028}));

    // Hobart's own dates: 2029 and 2031 lie within the year, 2026's runs over
    // it; 2028 has no period and 2030 none at all.
    EXPECT_EQ(storedYearsShownWrong(profile, "Hobart", kZoneTestYear), (std::vector<int>{2029, 2031}));
    // The flag tells whether the first year's period runs over the turn of the year. It chooses
    // which way round the sentence is written, and a single year reads "its" where several read
    // "their".
    EXPECT_EQ(misreadDstText("Hobart", {2029, 2031}, true, kZoneTestYear),
              "Hobart: the clock will show a wrong time in 2029, 2031: their daylight-saving periods lie within the "
              "year, but it reads all ten years as it reads 2026's, whose period runs over the turn of the year.");
    EXPECT_EQ(misreadDstText("Oslo", {2030}, false, kZoneTestYear),
              "Oslo: the clock will show a wrong time in 2030: its daylight-saving period runs over the turn of the "
              "year, but it reads all ten years as it reads 2026's, whose period lies within the year.");
    EXPECT_TRUE(storedYearsShownWrong(profile, "Plain", kZoneTestYear).empty()) << "no DST applied";

    // Lines come in Display order: Sydney, Hobart, Plain. previewWrongYears fills in each line's
    // wrongYears, so it must run after previewDisplay.
    std::vector<PreviewLine> lines = previewDisplay(profile, sys_days{year{kZoneTestYear} / July / 1}, kZoneTestYear);
    previewWrongYears(profile, kZoneTestYear, lines);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].wrongYears, (std::vector<int>{2028}));
    EXPECT_EQ(lines[1].wrongYears, (std::vector<int>{2029, 2031}));
    EXPECT_TRUE(lines[2].wrongYears.empty());
}

// Check names what no dates mend: for a zone city what remains after Take,
// for another its own dates read the other way round.
TEST_F(ZoneCityTest, CheckNamesTheYearsTheClockShowsWrongly) {
    test::TempSettings dir("[City]\nName=Hobart\n[Hobart]\nAttr=+100010100\nRule=10009020000030300\n"
                           "2026=1004020004050300\n2027=0402020010010300\n");
    Profile profile(dir.path());
    ASSERT_TRUE(take(profile, "Sydney", "Australia/Sydney").result);
    // Cities follow the Name list, so Hobart, with no Zone, comes first. It is judged by its own
    // 2026 entry, which runs over the turn of the year, so 2027, lying within the year, is named.
    const std::vector<CityCheck> checks = checkCities(profile, kZoneTestYear);
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0].city, "Hobart");
    EXPECT_EQ(checks[0].wrongYears, (std::vector<int>{2027}));
    EXPECT_EQ(checks[0].wrongText, misreadDstText("Hobart", {2027}, true, kZoneTestYear));
    EXPECT_TRUE(checks[1].wrongYears.empty());
    EXPECT_EQ(checks[1].wrongText, "");
}
