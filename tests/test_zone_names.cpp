// Finding a zone by what the operator types, and the suggested city name.

#include <gtest/gtest.h>

#include <algorithm>

#include "zone_names.h"

using namespace quorlane;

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
    for (const auto& [filter, expected] : cases) EXPECT_EQ(filterZoneIds(ids, filter), expected) << filter;
}

TEST(ZoneNames, SystemListHoldsTheTestedZones) {
    const std::vector<std::string> ids = availableZoneIds();
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    for (const char* id : {"Europe/Paris", "America/Santiago", "Australia/Lord_Howe", "Asia/Kolkata"})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
}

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
