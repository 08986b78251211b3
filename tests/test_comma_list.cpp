/*
 * These tests check the comma-list helpers. Reading trims blanks around names, skips entries that
 * are only blanks, and stops at the first truly empty entry. Appending adds a comma only after a
 * value that isn't empty. Joining produces text that reads back to the same names, in order, with
 * duplicates kept.
 */
#include "comma_list.h"

#include <gtest/gtest.h>

namespace quorlane {
namespace {

using Names = std::vector<std::string>;

TEST(CommaList, ReadStopsAtFirstEmptyEntry) {
    const struct {
        const char* stored;
        Names entries;
    } cases[] = {
        {"", {}},
        {"Paris", {"Paris"}},
        {"Paris,London", {"Paris", "London"}},
        {"Paris,London,", {"Paris", "London"}},
        {"Paris,,London", {"Paris"}},
        {",Paris", {}},
        {",", {}},
        // Blanks around an entry are not part of the name: the Windows
        // program looks up [London] for " London".
        {" Paris , London", {"Paris", "London"}},
        {"Paris,\tRome ,London", {"Paris", "Rome", "London"}},
        {"Paris, ,London", {"Paris", "London"}},
    };
    // ",Paris" gives no names, because the empty first entry stops the read. "Paris, ,London"
    // keeps both names, because a blank-only entry is skipped, not treated as empty.
    for (const auto& c : cases) EXPECT_EQ(readCommaList(c.stored), c.entries) << '"' << c.stored << '"';
}

TEST(CommaList, AppendAddsCommaOnlyAfterExistingValue) {
    EXPECT_EQ(appendCommaList("", "Rome"), "Rome");
    EXPECT_EQ(appendCommaList("Rome", "Oslo"), "Rome,Oslo");
}

TEST(CommaList, JoinRoundTripsThroughRead) {
    EXPECT_EQ(joinCommaList({}), "");
    EXPECT_EQ(joinCommaList({"Paris"}), "Paris");
    const Names names{"Paris", "London", "Paris"};
    EXPECT_EQ(joinCommaList(names), "Paris,London,Paris");
    EXPECT_EQ(readCommaList(joinCommaList(names)), names);
}

}  // namespace
}  // namespace quorlane
