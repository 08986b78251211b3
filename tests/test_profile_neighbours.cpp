// The settings file among its neighbours: whatever stands where the lock
// goes, the file's access control list and extended attributes, and a
// program that writes the file without taking the lock.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "city_list.h"
#include "profile.h"
#include "temp_settings.h"

namespace quorlane {
namespace {

namespace fs = std::filesystem;
using test::TempSettings;

struct LockCase {
    const char* name;
    bool (*make)(const fs::path& lock);
    const char* says;
};

class NotALock : public ::testing::TestWithParam<LockCase> {};

// Run in a child process, so a change that waits for ever is ended by the test.
TEST_P(NotALock, IsRefusedWithoutWaiting) {
    const LockCase& c = GetParam();
    TempSettings settings("[City]\nName=Paris\n");
    Profile profile(settings.path());
    ASSERT_TRUE(c.make(profile.lockPath()));
    const fs::path result = settings.dir() / "result";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const WriteResult written = profile.WriteProfileString("City", "Name", "Rome");
        FILE* out = std::fopen(result.c_str(), "w");
        if (out) {
            std::fputs(written.error.c_str(), out);
            std::fclose(out);
        }
        std::_Exit(written.ok() ? 0 : 1);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pid_t done = 0;
    while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the change still waited after 20 s";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string error = test::readFile(result);
    EXPECT_NE(error.find("the lock file " + profile.lockPath().string() + " cannot be used: " + c.says), std::string::npos)
        << error;
    EXPECT_EQ(settings.read(), "[City]\nName=Paris\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotALock,
    ::testing::Values(
        LockCase{"fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0666) == 0; },
                 "it is a named pipe (FIFO), not a lock file"},
        LockCase{"folder", [](const fs::path& p) { return fs::create_directory(p); }, "it is a folder, not a lock file"},
        LockCase{"link_to_a_fifo",
                 [](const fs::path& p) {
                     return ::mkfifo((p.parent_path() / "pipe").c_str(), 0666) == 0 &&
                            ::symlink("pipe", p.c_str()) == 0;
                 },
                 "it is a named pipe (FIFO), not a lock file"}),
    [](const auto& info) { return std::string(info.param.name); });

std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

TEST(ProfileNeighbours, ARewriteKeepsTheAccessControlListAndExtendedAttributes) {
    TempSettings settings("[City]\nName=Paris\n");
    const std::string file = settings.path().string();
    if (std::system(("setfacl -m u:daemon:rw '" + file + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "setfacl (Debian's acl) is missing, or the file system keeps no access control lists";
    const std::string acl = run("getfacl -c '" + file + "' 2>/dev/null");
    ASSERT_NE(acl.find("user:daemon:rw-"), std::string::npos) << acl;
    const bool userAttributes = ::setxattr(file.c_str(), "user.quorlane.site", "north", 5, 0) == 0;
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    Profile profile(settings.path());
    ASSERT_TRUE(appendCityName(profile, "Rome").ok());
    EXPECT_EQ(settings.read(), "[City]\nName=Paris,Rome\n");
    // The entry is kept, and with it the mask: the group gains no write.
    EXPECT_EQ(run("getfacl -c '" + file + "' 2>/dev/null"), acl);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file: a hard link would keep the old one
    if (userAttributes) {
        char value[16] = {};
        EXPECT_EQ(::getxattr(file.c_str(), "user.quorlane.site", value, sizeof value), 5);
        EXPECT_STREQ(value, "north");
    }
}

// Another program (the Windows one over a share, an editor) writes the file
// without the lock while a change is under way.
TEST(ProfileNeighbours, AKeyChangedUnderneathWithoutTheLockIsNotOverwritten) {
    TempSettings settings("[City]\nName=Paris\nDisplay=Paris\n");
    Profile profile(settings.path());
    {
        Profile::Change change(profile);
        ASSERT_TRUE(change);
        ASSERT_TRUE(appendCityName(profile, "Rome").ok());
        settings.write("[City]\nName=Paris,Oslo\nDisplay=Paris\n");
        const WriteResult committed = change.commit();
        EXPECT_FALSE(committed.ok());
        EXPECT_NE(committed.error.find("another program changed [City] Name meanwhile"), std::string::npos)
            << committed.error;
    }
    EXPECT_EQ(settings.read(), "[City]\nName=Paris,Oslo\nDisplay=Paris\n");

    // A key of theirs that this change does not set is kept beside its own.
    {
        Profile::Change change(profile);
        ASSERT_TRUE(change);
        ASSERT_TRUE(appendCityName(profile, "Rome").ok());
        settings.write("[City]\nName=Paris,Oslo\nDisplay=Oslo\n");
        ASSERT_TRUE(change.commit().ok());
    }
    EXPECT_EQ(settings.read(), "[City]\nName=Paris,Oslo,Rome\nDisplay=Oslo\n");
}

}  // namespace
}  // namespace quorlane
