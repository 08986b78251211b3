// Cities taken from a time zone: creating, updating in place, and checking
// them against the zone.

#include <gtest/gtest.h>

#include "city_list.h"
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
        EXPECT_EQ(profile.GetProfileString("Here", "2035").size(), 16u);
        EXPECT_EQ(profile.GetProfileString("Here", "2036"), "");
    }
}

// The rule would give the first Sunday of April 2029; the zone changes on the 8th.
TEST_F(ZoneCityTest, EntriesComeFromTransitionsWhenNoRuleFits) {
    test::TempSettings dir;
    Profile profile(dir.path());
    ASSERT_TRUE(take(profile, "Santiago", "America/Santiago").result);
    const std::string rule = profile.GetProfileString("Santiago", "Rule");
    EXPECT_EQ(rule[0], '0');
    EXPECT_EQ(evaluateRule(rule, 2029), "0902000004010000");
    EXPECT_EQ(profile.GetProfileString("Santiago", "2029"), "0902000004080000");
}

TEST_F(ZoneCityTest, UpdatingKeepsThePlaceAndTheStoredSpelling) {
    test::TempSettings dir(kThreeCities);
    Profile profile(dir.path());
    const ZoneCityOutcome outcome = take(profile, "PARIS", "Europe/Paris");
    ASSERT_TRUE(outcome.result) << outcome.result.error;
    EXPECT_FALSE(outcome.created);
    EXPECT_EQ(outcome.name, "Paris");
    EXPECT_EQ(profile.GetProfileString("City", "Name"), "Rome,Paris,Oslo");
    EXPECT_EQ(profile.GetProfileString("City", "Display"), "Oslo,Paris,Rome");
    EXPECT_EQ(profile.GetProfileString("Paris", "Attr"), "+010010100");
    EXPECT_EQ(profile.GetProfileString("Paris", "2019"), "0101000001010000") << "older entries stay";
    EXPECT_NE(dir.read().find("[Paris]"), std::string::npos);
    EXPECT_EQ(dir.read().find("[PARIS]"), std::string::npos);
}

TEST_F(ZoneCityTest, FollowingNoZoneEmptiesAZoneKeyOnly) {
    test::TempSettings dir(kThreeCities);
    Profile profile(dir.path());
    ASSERT_TRUE(take(profile, "Paris", "Europe/Paris").result);
    ASSERT_TRUE(followZone(profile, clock, "Paris", ""));
    EXPECT_EQ(profile.GetProfileString("Paris", "Zone", "unset"), "");
    EXPECT_TRUE(checkZoneCities(profile, kZoneTestYear).empty());

    const std::string before = dir.read();
    ASSERT_TRUE(followZone(profile, clock, "Rome", ""));
    EXPECT_EQ(dir.read(), before) << "a city that never had a zone gets no key";
}

TEST_F(ZoneCityTest, RefusesBadNamesAndUnknownZonesWritingNothing) {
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
    EXPECT_EQ(checks[0].differences.size(), std::size_t(kZoneYears));
    EXPECT_EQ(checks[0].differences[0].stored, "0101000001010000");
    EXPECT_FALSE(checks[1].differs());
    EXPECT_TRUE(checks[2].differs());
    EXPECT_FALSE(checks[2].zone.ok());
    EXPECT_FALSE(takeZoneDates(profile, checks[2]));
}
