// Finding a zone by what the operator types, and the suggested city name.

#include <gtest/gtest.h>

#include <algorithm>

#include "compiled_zones.h"
#include "zone_names.h"

using namespace quorlane;

// The cases show that matching ignores case and surrounding blanks, and that a blank stands for an
// underscore. Either the city part or the whole id may match, and a partial "europe/p" keeps both
// matches in the list's order. Empty text gives every id, and text matching nothing gives an empty
// list.
TEST(ZoneNames, TypedTextFindsZones) {
    const std::vector<std::string> ids = {"America/New_York", "America/Santiago", "Europe/Paris", "Europe/Prague"};
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"paris", {"Europe/Paris"}},
        {"Europe/Paris", {"Europe/Paris"}},
        {"  PARIS ", {"Europe/Paris"}},
        {"new york", {"America/New_York"}},
        {"new_york", {"America/New_York"}},
        {"europe/p", {"Europe/Paris", "Europe/Prague"}},
        {"", ids},
        {"lyon", {}},
    };
    // The streamed filter labels a failing comparison with the case that broke.
    for (const auto& [filter, expected] : cases) EXPECT_EQ(filterZoneIds(ids, filter), expected) << filter;
}

TEST(ZoneNames, SystemListHoldsTheTestedZones) {
    const std::vector<std::string> ids = availableZoneIds();
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    // Links such as US/Eastern and Asia/Calcutta, POSIX-style names such as CET and EST5EDT, and
    // Factory must all be listed and known.
    for (const char* id : {"Europe/Paris", "America/Santiago", "Australia/Lord_Howe", "Asia/Kolkata", "Etc/UTC",
                           "Etc/GMT-3", "Etc/GMT+12", "Factory", "CET", "EST5EDT", "US/Eastern", "Asia/Calcutta"}) {
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
        EXPECT_TRUE(zoneKnown(id)) << id;
    }
    // The posix/ and right/ copies and the host's own zone are no entries of their own.
    for (const std::string& id : ids) {
        // rfind with position 0 returns 0 only when id begins with the prefix, so this checks that
        // no id starts with posix/.
        EXPECT_NE(id.rfind("posix/", 0), 0u) << id;
        EXPECT_NE(id.rfind("right/", 0), 0u) << id;
        EXPECT_NE(id, "localtime");
        EXPECT_NE(id, "posixrules");
        EXPECT_NE(id, "zone.tab");
    }
    // Empty text, a bare city, a region folder, the table file, an unknown zone and a path
    // climbing out of the database all count as unknown.
    for (const char* id : {"", "paris", "Europe", "zone.tab", "Mars/Olympus", "../zoneinfo/Europe/Paris"})
        EXPECT_FALSE(zoneKnown(id)) << id;
}

// TZDIR names the database the names come from.
TEST(ZoneNames, ListsTheDatabaseTzdirNames) {
    // A database of one zone and one link to it. Once TZDIR names it, the list holds exactly those
    // two names in sorted order, and a system zone is no longer known.
    const test::CompiledZones zones("Zone Etc/GMT-3 3 - +03\nLink Etc/GMT-3 Test/Three\n");
    const test::ScopedEnv tzdir("TZDIR", zones.dir().string());
    EXPECT_EQ(availableZoneIds(), (std::vector<std::string>{"Etc/GMT-3", "Test/Three"}));
    EXPECT_TRUE(zoneKnown("Test/Three"));
    EXPECT_FALSE(zoneKnown("Europe/Paris"));
}

// The cases show that the city is the part after the last slash with underscores turned to blanks,
// and that a name without a slash is its own city.
TEST(ZoneNames, SuggestsTheCityPart) {
    const std::pair<const char*, const char*> cases[] = {
        {"Europe/Paris", "Paris"},
        {"America/New_York", "New York"},
        {"America/Argentina/Buenos_Aires", "Buenos Aires"},
        {"Australia/Lord_Howe", "Lord Howe"},
        {"UTC", "UTC"},
    };
    for (const auto& [zone, name] : cases) EXPECT_EQ(suggestCityName(zone), name);
}
