// What the settings path may name: a regular file or nothing yet. A folder,
// device, FIFO or socket is refused before anything is opened (no read
// blocks, nothing is replaced); links are followed, also to a file not made
// yet; a folder whose name is not UTF-8 serves; the lock says why it fails
// and takes over a lock file whose holder cannot be told.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "file_lock.h"
#include "profile.h"
#include "settings_location.h"
#include "temp_settings.h"
#include "unprivileged.h"

namespace quorlane {
namespace {

namespace fs = std::filesystem;
using test::TempSettings;

// Makes a socket bound at `path`; the descriptor stays open for the test.
bool makeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.string().size() >= sizeof address.sun_path) return false;
    std::strcpy(address.sun_path, path.c_str());
    return ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// A character device like /dev/null at `path`: made when we may make device
// nodes, else a link to /dev/null itself (which only root could replace).
bool makeDevice(const fs::path& path) {
    if (::geteuid() == 0 && ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return true;
    if (::geteuid() == 0) return false;
    std::error_code ec;
    fs::create_symlink("/dev/null", path, ec);
    return !ec;
}

struct KindCase {
    const char* name;
    std::function<bool(const fs::path&)> make;
    std::string problem;
};

class NotAFile : public ::testing::TestWithParam<KindCase> {};

// Read (no wait), write refused, the thing left as it was: the same as root
// and as a user without privileges.
TEST_P(NotAFile, IsRefusedBeforeAnythingIsOpened) {
    const KindCase& c = GetParam();
    TempSettings dir;
    test::openToOthers(dir.dir());
    fs::permissions(dir.dir(), fs::perms::all, fs::perm_options::add);
    if (!c.make(dir.path())) GTEST_SKIP() << "cannot make " << c.name << " here";
    const auto typeOf = [&] {
        struct stat st {};
        return ::lstat(dir.path().c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
    };
    const auto before = typeOf();
    const std::string expected = dir.path().string() + ": " + c.problem;
    const auto attempt = [&] {
        Profile profile(dir.path());
        std::string outcome = profile.GetProfileString("City", "Name", "none") + "\n" + profile.readError() + "\n";
        outcome += profile.WriteProfileString("City", "Name", "Paris").error + "\n";
        return outcome + settingsFileProblem({dir.path(), SettingsLocation::Source::Named});
    };
    const std::string wanted = "none\n" + expected + "\n" + expected + "\n" + expected;
    EXPECT_EQ(attempt(), wanted);
    EXPECT_EQ(test::asUnprivileged(attempt), wanted);
    EXPECT_EQ(typeOf(), before);
    EXPECT_FALSE(fs::exists(dir.dir() / "Setting.ini.lock"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotAFile,
    ::testing::Values(
        KindCase{"fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0666) == 0; },
                 "it is a named pipe (FIFO), not a settings file"},
        KindCase{"socket", makeSocket, "it is a socket, not a settings file"},
        KindCase{"device", makeDevice, "it is a character device, not a settings file"},
        KindCase{"folder", [](const fs::path& p) { return fs::create_directory(p); }, "it is a folder, not a settings file"},
        KindCase{"link_to_fifo",
                 [](const fs::path& p) {
                     return ::mkfifo((p.parent_path() / "pipe").c_str(), 0666) == 0 &&
                            ::symlink("pipe", p.c_str()) == 0;
                 },
                 "it is a named pipe (FIFO), not a settings file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsPaths, ALinkToAFileNotMadeYetIsFollowed) {
    TempSettings dir;
    fs::create_directory(dir.dir() / "share");
    const fs::path target = dir.dir() / "share" / "Setting.ini";
    fs::create_symlink("share/Setting.ini", dir.path());
    const SettingsLocation location{dir.path(), SettingsLocation::Source::PerUser};
    Profile profile(location.path);
    location.prepare(profile);
    EXPECT_EQ(settingsFileProblem(location), "");
    EXPECT_EQ(profile.GetProfileString("City", "Name", "none"), "none");
    ASSERT_TRUE(profile.WriteProfileString("City", "Name", "Paris")) << profile.readError();
    EXPECT_TRUE(fs::is_symlink(dir.path()));
    EXPECT_TRUE(fs::is_regular_file(target));
    EXPECT_EQ(profile.GetProfileString("City", "Name"), "Paris");
    EXPECT_FALSE(fs::exists(target.string() + ".lock"));
}

TEST(SettingsPaths, ALinkIntoAFolderThatDoesNotExistIsRefused) {
    TempSettings dir;
    const fs::path target = dir.dir() / "share" / "Setting.ini";
    fs::create_symlink(target, dir.path());
    const SettingsLocation location{dir.path(), SettingsLocation::Source::PerUser};
    Profile profile(location.path);
    location.prepare(profile);
    const std::string problem = dir.path().string() + ": it is a link to " + target.string() + ", whose folder " +
                                target.parent_path().string() + " does not exist";
    EXPECT_EQ(settingsFileProblem(location), problem);
    EXPECT_EQ(profile.WriteProfileString("City", "Name", "Paris").error,
              problem + "\n" + kOtherSettingsFileHint);
    EXPECT_FALSE(fs::exists(dir.dir() / "share"));  // the per-user folder is made, never a link's
    EXPECT_TRUE(fs::is_symlink(dir.path()));
}

// A folder and a file named in Latin-1 bytes ("café", "réglages.ini").
TEST(SettingsPaths, NamesThatAreNotUtf8Serve) {
    TempSettings dir;
    const fs::path folder = dir.dir() / "caf\xE9";
    fs::create_directory(folder);
    for (const fs::path& file : {folder / "Setting.ini", folder / "r\xE9glages.ini"}) {
        Profile profile(file);
        ASSERT_TRUE(profile.WriteProfileString("City", "Name", "Paris")) << file;
        {
            Profile::Change change(profile);
            ASSERT_TRUE(change) << change.result().error;
            EXPECT_TRUE(fs::exists(profile.lockPath())) << "no lock file beside " << file;
            ASSERT_TRUE(profile.WriteProfileString("City", "Display", "Paris"));
        }
        EXPECT_FALSE(fs::exists(profile.lockPath()));
        Profile again(file);
        EXPECT_EQ(again.GetProfileString("City", "Name"), "Paris") << file;
        EXPECT_EQ(again.GetProfileString("City", "Display"), "Paris") << file;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST(SettingsPaths, AnEmptyLockFileIsTakenOverAfterTheWait) {
    TempSettings dir("[City]\nName=Paris\n");
    Profile profile(dir.path());
    std::ofstream(profile.lockPath());  // left by a power loss: made, never written
    profile.setLockWait(std::chrono::milliseconds(300));
    ASSERT_TRUE(profile.WriteProfileString("City", "Name", "Rome")) << "an empty lock file was not taken over";
    EXPECT_EQ(Profile(dir.path()).GetProfileString("City", "Name"), "Rome");
    EXPECT_FALSE(fs::exists(profile.lockPath()));
}

TEST(SettingsPaths, AnUnreadableLockFileIsTakenOverAfterTheWait) {
    TempSettings dir("[City]\nName=Paris\n");
    test::openToOthers(dir.dir());
    fs::permissions(dir.dir(), fs::perms::all, fs::perm_options::add);
    fs::permissions(dir.path(), fs::perms(0666));
    std::ofstream(FileLock::besideFile(dir.path())) << "4242\nquorlane\nhost\n";
    fs::permissions(FileLock::besideFile(dir.path()), fs::perms::none);
    EXPECT_EQ(test::asUnprivileged([&] {
                  Profile profile(dir.path());
                  profile.setLockWait(std::chrono::milliseconds(300));
                  return profile.WriteProfileString("City", "Name", "Rome").error;
              }),
              "");
    EXPECT_EQ(Profile(dir.path()).GetProfileString("City", "Name"), "Rome");
}

}  // namespace
}  // namespace quorlane
