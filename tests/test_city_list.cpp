/*
 * Tests for the comma-separated city lists kept in a settings file: string helpers that compare
 * and remove names, and helpers that read and write the [City] section's Name and Display keys
 * through a Profile on a temporary file. The file-backed cases compare the exact text written, so
 * key order and the blank line between sections matter.
 */
#include "city_list.h"

#include <gtest/gtest.h>

#include "temp_settings.h"

namespace quorlane {
namespace {

using test::TempSettings;

// Entries are matched whole and without case, so a prefix or a name holding a comma never matches;
// an empty name counts as a duplicate of the empty list but not of "Paris".
TEST(CityList, DuplicateIgnoresCaseAndMatchesWholeEntries) {
    EXPECT_TRUE(isDuplicateName("Paris,London", "paris"));
    EXPECT_TRUE(isDuplicateName("Paris,London", "LONDON"));
    EXPECT_FALSE(isDuplicateName("Paris,London", "Lond"));
    EXPECT_FALSE(isDuplicateName("Paris,London", "Paris,L"));
    EXPECT_FALSE(isDuplicateName("", "Paris"));
    EXPECT_TRUE(isDuplicateName("", ""));  // an empty name is refused on an empty list too
    EXPECT_FALSE(isDuplicateName("Paris", ""));
}

// Removal is exact and case-sensitive: every "B" goes, "b" removes nothing, and "AB" survives
// removing "B".
TEST(CityList, RemovalDropsEveryExactEntry) {
    const struct {
        const char* list;
        const char* name;
        const char* expected;
    } cases[] = {{"A,B,C", "B", "A,C"}, {"A,B,C", "A", "B,C"}, {"A,B,C", "C", "A,B"}, {"B", "B", ""},
                 {"B,B,A,B", "B", "A"},  {"A,B", "b", "A,B"},   {"AB,B", "B", "AB"},  {"", "B", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(removeFromNameList(c.list, c.name), c.expected) << c.list << " without " << c.name;
}

// findCity returns the stored spelling, "London" for "LONDON", and an empty string when nothing
// matches; Display may repeat a name.
TEST(CityList, ReadsAndKeepsListsInTheFile) {
    TempSettings settings("[City]\nName=Paris,London\nDisplay=London,London\n");
    Profile profile(settings.path());
    EXPECT_EQ(cityNames(profile), (std::vector<std::string>{"Paris", "London"}));
    EXPECT_EQ(displayNames(profile), (std::vector<std::string>{"London", "London"}));
    EXPECT_EQ(findCity(profile, "LONDON"), "London");
    EXPECT_EQ(findCity(profile, "Rome"), "");

    ASSERT_TRUE(appendCityName(profile, "Rome").ok());
    ASSERT_TRUE(removeCityName(profile, "Paris").ok());
    EXPECT_EQ(cityNameList(profile), "London,Rome");
}

// Removing the only name writes an empty Name= but leaves the [Paris] section with its Attr and
// Rule in place.
TEST(CityList, DeletingLastCityLeavesEmptyListAndItsSection) {
    TempSettings settings;
    Profile profile(settings.path());
    ASSERT_TRUE(appendCityName(profile, "Paris").ok());
    ASSERT_TRUE(writeCityRecord(profile, "Paris", Attr::parse("+010010100"), Rule::parse("14002010040090200")).ok());
    ASSERT_TRUE(removeCityName(profile, "Paris").ok());
    EXPECT_EQ(settings.read(), "[City]\nName=\n\n[Paris]\nAttr=+010010100\nRule=14002010040090200\n");
    EXPECT_TRUE(cityNames(profile).empty());
}

}  // namespace
}  // namespace quorlane
