// The settings files the window opened last: newest first, each once, the
// ten newest kept, in the user's state folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "history_place.h"
#include "recent_files.h"
#include "temp_settings.h"

namespace quorlane {
namespace {

namespace fs = std::filesystem;
using test::TempSettings;

// Turns string literals into paths, keeping their order, so each table row reads as a plain list.
std::vector<fs::path> paths(std::initializer_list<const char*> names) {
    std::vector<fs::path> out;
    for (const char* n : names) out.emplace_back(n);
    return out;
}

// One table row: the paths are given to add() in the order listed, and read() must then return
// exactly the expected list.
struct AddCase {
    const char* name;
    std::vector<fs::path> added;     // in this order
    std::vector<fs::path> expected;  // what read() gives then
};

class RecentAdd : public ::testing::TestWithParam<AddCase> {};

// Every row gets a fresh temporary folder; the list file sits under a "state" folder that does not
// exist yet, so the first add must create it.
TEST_P(RecentAdd, KeepsTheNewestFirstOnce) {
    TempSettings dir;
    const RecentFiles recent(dir.dir() / "state" / "recent");  // its folder is made by the first add
    // Each add must report success, even for a path that is then left out of the list, as the
    // relative and line-break rows show.
    for (const fs::path& p : GetParam().added) EXPECT_TRUE(recent.add(p).ok());
    EXPECT_EQ(recent.read(), GetParam().expected);
}

// Gives /site/clockN.ini for every N from `from` to `to`, both ends included; numbered(1, 12) is
// twelve paths.
std::vector<fs::path> numbered(int from, int to) {
    std::vector<fs::path> out;
    for (int i = from; i <= to; ++i) out.emplace_back("/site/clock" + std::to_string(i) + ".ini");
    return out;
}

// Returns a copy in reverse order, matching the newest-first order of read().
std::vector<fs::path> reversed(std::vector<fs::path> v) { return {v.rbegin(), v.rend()}; }

// In ten_newest_kept, clock1 to clock12 are added; clock1 and clock2 fall off, and read() gives
// clock12 down to clock3, ten paths.
INSTANTIATE_TEST_SUITE_P(
    Table, RecentAdd,
    ::testing::Values(
        AddCase{"none", {}, {}},
        AddCase{"newest_first", paths({"/a/hall.ini", "/b/studio.ini"}), paths({"/b/studio.ini", "/a/hall.ini"})},
        AddCase{"again_moves_to_the_front", paths({"/a/hall.ini", "/b/studio.ini", "/a/hall.ini"}),
                paths({"/a/hall.ini", "/b/studio.ini"})},
        AddCase{"ten_newest_kept", numbered(1, 12), reversed(numbered(3, 12))},
        AddCase{"relative_left_out", paths({"/a/hall.ini", "studio.ini"}), paths({"/a/hall.ini"})},
        AddCase{"line_break_left_out", paths({"/a/hall.ini", "/b/st\nudio.ini"}), paths({"/a/hall.ini"})}),
    [](const auto& info) { return std::string(info.param.name); });

// A hand-written list holds a relative line, an empty line, a repeat of hall.ini and twelve /c
// paths: read() skips the first three and still stops at kKept entries.
TEST(RecentFiles, ALineThatIsNoWholePathOrComesTwiceIsPassedOver) {
    TempSettings dir;
    const fs::path list = dir.dir() / "recent";
    std::string bytes = "/a/hall.ini\nstudio.ini\n\n/a/hall.ini\n/b/studio.ini";
    for (int i = 0; i < 12; ++i) bytes += "\n/c/" + std::to_string(i) + ".ini";
    std::ofstream(list, std::ios::binary) << bytes;
    const std::vector<fs::path> read = RecentFiles(list).read();
    ASSERT_EQ(read.size(), RecentFiles::kKept);
    EXPECT_EQ(read[0], fs::path("/a/hall.ini"));
    EXPECT_EQ(read[1], fs::path("/b/studio.ini"));
}

// "file" is a regular file, so no folder can be made beneath it and add() must fail with a reason
// instead of throwing.
TEST(RecentFiles, AListThatCannotBeWrittenSaysWhy) {
    TempSettings dir;
    std::ofstream(dir.dir() / "file") << "x";
    const WriteResult result = RecentFiles(dir.dir() / "file" / "recent").add("/a/hall.ini");
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find("cannot create the folder"), std::string::npos) << result.error;
}

// The variable is saved first and restored at the end; every check in between is an EXPECT, so a
// failure still reaches the restore.
TEST(RecentFiles, LiveInTheUsersStateFolder) {
    const char* old = std::getenv("XDG_STATE_HOME");
    const std::string kept = old ? old : "";
    ::setenv("XDG_STATE_HOME", "/var/tmp/state", 1);
    // With an absolute XDG_STATE_HOME the list lies in its quorlane subfolder, in a file named
    // recent.
    EXPECT_EQ(RecentFiles::defaultListFile(), fs::path("/var/tmp/state/quorlane/recent"));
    // A relative XDG_STATE_HOME is ignored, as for the history.
    ::setenv("XDG_STATE_HOME", "state", 1);
    // With the relative value ignored, the list and the history fall back to the same per-user
    // folder, which is absolute.
    EXPECT_EQ(RecentFiles::defaultListFile().parent_path(), perUserStateFolder());
    EXPECT_TRUE(perUserStateFolder().is_absolute());
    EXPECT_EQ(defaultHistoryFile().parent_path(), perUserStateFolder());
    // Puts back the old value, or removes the variable if it was not set before the test.
    if (old) ::setenv("XDG_STATE_HOME", kept.c_str(), 1);
    else ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace quorlane
