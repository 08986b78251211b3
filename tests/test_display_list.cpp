// The Display list's key action on the list and on the stored [City] Display.

#include <gtest/gtest.h>

#include "case_name.h"
#include "city_list.h"
#include "display_list.h"
#include "temp_settings.h"

namespace quorlane {
namespace {

using Entries = std::vector<std::string>;

// wantRewrite says whether the stored [City] Display must be rewritten, and wantPosition is the
// stored index that rewrite acts on, -1 when it names none.
struct KeyCase {
    const char* name;
    Entries entries;
    int selection;
    DisplayKey key;
    Entries wantEntries;
    int wantSelection;
    bool wantRewrite;
    int wantPosition;
};

class DisplayKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DisplayKeyTest, ChangesListAndSaysWhatToStore) {
    const KeyCase& c = GetParam();
    DisplayListState state{c.entries, c.selection};
    const DisplayKeyOutcome outcome = applyDisplayKey(state, c.key);
    EXPECT_EQ(state.entries, c.wantEntries);
    EXPECT_EQ(state.selection, c.wantSelection);
    // changed is expected exactly when the list differs, so the no-selection cases show rewrite
    // true while changed is false.
    EXPECT_EQ(outcome.changed, c.entries != c.wantEntries);
    EXPECT_EQ(outcome.rewrite, c.wantRewrite);
    EXPECT_EQ(outcome.position, c.wantPosition);
}

const Entries kPRO{"Paris", "Rome", "Oslo"};

INSTANTIATE_TEST_SUITE_P(
    Keys, DisplayKeyTest,
    ::testing::Values(
        KeyCase{"UpMiddle", kPRO, 1, DisplayKey::Up, {"Rome", "Paris", "Oslo"}, 1, true, 1},
        KeyCase{"DownMiddle", kPRO, 1, DisplayKey::Down, {"Paris", "Oslo", "Rome"}, 1, true, 1},
        KeyCase{"DeleteMiddle", kPRO, 1, DisplayKey::Delete, {"Paris", "Oslo"}, 1, true, 1},
        KeyCase{"DeleteLast", kPRO, 2, DisplayKey::Delete, {"Paris", "Rome"}, 1, true, 2},
        KeyCase{"DeleteOnly", {"Paris"}, 0, DisplayKey::Delete, {}, -1, true, 0},
        KeyCase{"UpFirst", kPRO, 0, DisplayKey::Up, kPRO, 0, false, -1},
        KeyCase{"DownLast", kPRO, 2, DisplayKey::Down, kPRO, 2, false, -1},
        KeyCase{"UpDuplicate", {"Paris", "Rome", "Paris"}, 2, DisplayKey::Up, {"Paris", "Paris", "Rome"}, 2, true, 2},
        KeyCase{"NoSelectionUp", kPRO, -1, DisplayKey::Up, kPRO, -1, true, -1},
        KeyCase{"NoSelectionDown", kPRO, -1, DisplayKey::Down, kPRO, -1, true, -1},
        KeyCase{"NoSelectionDelete", kPRO, -1, DisplayKey::Delete, kPRO, -1, true, -1},
        KeyCase{"EmptyUp", {}, -1, DisplayKey::Up, {}, -1, true, -1},
        KeyCase{"EmptyDown", {}, -1, DisplayKey::Down, {}, -1, false, -1}),
    test::caseName);

// The stored list takes the same moves as the window: Up at 1 swaps 0 and 1, Down at 1 swaps 1 and
// 2.
TEST(DisplayStoredTest, FollowsTheWindowsChange) {
    Entries stored{"Paris", "Rome", "Oslo"};
    applyDisplayKeyToStored(stored, 1, DisplayKey::Up);
    EXPECT_EQ(stored, (Entries{"Rome", "Paris", "Oslo"}));
    applyDisplayKeyToStored(stored, 1, DisplayKey::Down);
    EXPECT_EQ(stored, (Entries{"Rome", "Oslo", "Paris"}));
    applyDisplayKeyToStored(stored, 0, DisplayKey::Delete);
    EXPECT_EQ(stored, (Entries{"Oslo", "Paris"}));
}

// Positions 2 and -1 both fall outside the one stored entry, and the list is left as it was.
TEST(DisplayStoredTest, PositionPastTheStoredEntriesLeavesThem) {
    // The file was shortened behind the window's back.
    Entries stored{"Paris"};
    applyDisplayKeyToStored(stored, 2, DisplayKey::Delete);
    EXPECT_EQ(stored, Entries{"Paris"});
    applyDisplayKeyToStored(stored, -1, DisplayKey::Up);
    EXPECT_EQ(stored, Entries{"Paris"});
}

TEST(DisplayStoredTest, DownOnTheLastStoredEntryKeepsItLast) {
    Entries stored{"Paris", "Rome"};
    applyDisplayKeyToStored(stored, 1, DisplayKey::Down);
    EXPECT_EQ(stored, (Entries{"Paris", "Rome"}));
}

// Up at 2 turns Paris,Rome,Oslo into Paris,Oslo,Rome. After three deletes the key reads as ""
// rather than the "missing" default, so it stays in the file with an empty value, and the later
// appends give no leading comma.
TEST(DisplayStoredTest, RewriteAndAppendGoThroughTheFile) {
    test::TempSettings settings("[City]\nDisplay=Paris,Rome,Oslo\n");
    Profile profile(settings.path());
    ASSERT_TRUE(rewriteStoredDisplay(profile, 2, DisplayKey::Up).ok());
    EXPECT_EQ(profile.GetProfileString("City", "Display"), "Paris,Oslo,Rome");
    ASSERT_TRUE(rewriteStoredDisplay(profile, 0, DisplayKey::Delete).ok());
    ASSERT_TRUE(rewriteStoredDisplay(profile, 0, DisplayKey::Delete).ok());
    ASSERT_TRUE(rewriteStoredDisplay(profile, 0, DisplayKey::Delete).ok());
    EXPECT_EQ(profile.GetProfileString("City", "Display", "missing"), "");
    ASSERT_TRUE(appendToStoredDisplay(profile, "Rome").ok());
    ASSERT_TRUE(appendToStoredDisplay(profile, "Oslo").ok());
    EXPECT_EQ(profile.GetProfileString("City", "Display"), "Rome,Oslo");
}

}  // namespace
}  // namespace quorlane
