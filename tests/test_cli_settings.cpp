// Which settings file the command line uses and what it says when that file
// cannot be read or written; the permission cases run the real program as an
// unprivileged user, also when the suite runs as root.

#include <gtest/gtest.h>

#include <fstream>

#include "cli.h"
#include "cli_as_user.h"
#include "cli_in_process.h"
#include "temp_settings.h"

namespace quorlane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::CliRun;
using test::TempSettings;

const std::string kHint = kOtherSettingsFileHint;
const std::string kParis = "[City]\nName=Paris\n[Paris]\nAttr=+010010100\nRule=14002010040090200\n";

CliRun run(const SettingsPlaces& places, const std::vector<std::string>& args) {
    return test::runCliInProcess(places, args, test::march2007Clock());
}

std::string lastLine(const std::string& text) {
    const std::size_t end = text.size() - (text.empty() || text.back() != '\n' ? 0 : 1);
    return text.substr(text.rfind('\n', end - 1) + 1, end - text.rfind('\n', end - 1) - 1);
}

TEST(CliSettings, HelpEndsWithTheFileInUse) {
    TempSettings dir;
    const SettingsPlaces places{dir.dir() / "bin", dir.dir() / "config" / "quorlane" / "Setting.ini"};
    fs::create_directory(places.programDir);

    EXPECT_EQ(lastLine(run(places, {"--help"}).out),
              "Settings file in use: " + places.perUserFile.string() + " (not created yet)");
    std::ofstream(places.programDir / "Setting.ini") << kParis;
    EXPECT_EQ(lastLine(run(places, {"help"}).out),
              "Settings file in use: " + (places.programDir / "Setting.ini").string() + " (UTF-8)");
    const std::string named = (dir.dir() / "named.ini").string();
    EXPECT_EQ(lastLine(run(places, {"--settings", named, "--help"}).out),
              "Settings file in use: " + named + " (not created yet)");
    EXPECT_EQ(lastLine(run(places, {"-h", "--settings", named}).out),
              "Settings file in use: " + named + " (not created yet)");
    EXPECT_FALSE(fs::exists(dir.dir() / "config"));
}

TEST(CliSettings, PerUserFileIsMadeByTheFirstChangeOnly) {
    TempSettings dir;
    const SettingsPlaces places{dir.dir() / "bin", dir.dir() / "config" / "quorlane" / "Setting.ini"};
    for (const char* reader : {"cities", "display", "messages"}) EXPECT_EQ(run(places, {reader}).status, kExitOk) << reader;
    EXPECT_FALSE(fs::exists(dir.dir() / "config"));

    const CliRun zone = run(places, {"zone", "Paris", "Europe/Paris"});
    ASSERT_EQ(zone.status, kExitOk) << zone.err;
    EXPECT_TRUE(fs::is_regular_file(places.perUserFile));
    EXPECT_EQ(run(places, {"cities"}).out.substr(0, 6), "Paris\t");
}

// As nobody: a file it may read but not write, in a folder it may not write.
TEST(CliSettingsUnprivileged, ReadOnlyFileFailsNamingPathAndRemedy) {
    TempSettings work(kParis);
    fs::permissions(work.path(), fs::perms(0444));
    const CliRun cities = test::runCliUnprivileged(work, "--settings Setting.ini cities");
    EXPECT_EQ(cities.status, kExitOk) << cities.err;

    const CliRun apply = test::runCliUnprivileged(work, "--settings Setting.ini apply-rule Paris");
    EXPECT_EQ(apply.status, kExitUsage);
    EXPECT_EQ(apply.err, "quorlane-cli: " + work.path().string() + ": Permission denied\n" + kHint + "\n");
    EXPECT_EQ(work.read(), kParis);
}

TEST(CliSettingsUnprivileged, UnreadableFileIsNeverUsed) {
    TempSettings work(kParis);
    fs::permissions(work.path(), fs::perms::none);
    const CliRun run = test::runCliUnprivileged(work, "--settings Setting.ini zone Rome Europe/Rome");
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_EQ(run.err, "quorlane-cli: " + work.path().string() + ": cannot be read (Permission denied)\n" + kHint + "\n");
    fs::permissions(work.path(), fs::perms(0644));
    EXPECT_EQ(work.read(), kParis);
}

TEST(CliSettingsUnprivileged, PerUserFolderThatCannotBeMadeIsNamed) {
    TempSettings work;
    const fs::path config = work.dir() / "locked";
    fs::create_directory(config);
    fs::permissions(config, fs::perms(0555));
    const CliRun run =
        test::runCliUnprivileged(work, "zone Paris Europe/Paris", "XDG_CONFIG_HOME='" + config.string() + "'");
    EXPECT_EQ(run.status, kExitUsage);
    const fs::path file = config / "quorlane" / "Setting.ini";
    EXPECT_EQ(run.err, "quorlane-cli: " + file.string() + ": cannot create the folder " + (config / "quorlane").string() +
                           " (Permission denied)\n" + kHint + "\n");
    EXPECT_NE(test::runCliUnprivileged(work, "--help", "XDG_CONFIG_HOME='" + config.string() + "'").out.find(file.string()),
              std::string::npos);
}

TEST(CliSettingsUnprivileged, PerUserFileIsMadeInTheUsersFolder) {
    TempSettings work;
    const fs::path home = work.dir() / "home";
    fs::create_directory(home);
    ASSERT_TRUE(test::giveToUnprivileged(home));
    const CliRun run =
        test::runCliUnprivileged(work, "zone Paris Europe/Paris", "HOME='" + home.string() + "' XDG_CONFIG_HOME=");
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_TRUE(fs::is_regular_file(home / ".config" / "quorlane" / "Setting.ini"));
}

}  // namespace
}  // namespace quorlane
