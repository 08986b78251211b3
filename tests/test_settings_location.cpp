// Which settings file a run uses, the per-user folder made on the first write
// only, and the problems reported with a file that cannot serve, the
// permission cases run as an unprivileged user.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "profile.h"
#include "settings_location.h"
#include "temp_settings.h"
#include "unprivileged.h"

namespace quorlane {
namespace {

namespace fs = std::filesystem;
using test::TempSettings;
using Source = SettingsLocation::Source;

// Failed writes end their error with this suffix, so each expected write error below is the bare
// problem that settingsFileProblem returns followed by kHint.
const std::string kHint = std::string("\n") + kOtherSettingsFileHint;

// Binary mode with the default truncation, so the file holds exactly these bytes and nothing left
// from before.
void writeFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // Only the pointer is kept, so name must outlive the object; the string literals used here do,
    // and a null value unsets the variable for the test.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // Restores the state seen at construction: the saved value, or no variable at all; nested
    // guards undo in reverse order of creation.
    ~ScopedEnv() {
        if (m_old) ::setenv(m_name, m_old->c_str(), 1);
        else ::unsetenv(m_name);
    }

private:
    const char* m_name;
    // Empty when the variable did not exist at construction, which the destructor tells apart from
    // any value it had.
    std::optional<std::string> m_old;
};

// Traced order: with no name and no Setting.ini beside the program, the per-user file; once
// Setting.ini exists in programDir it is chosen; a name given overrides both.
TEST(SettingsLocation, ChoosesNamedThenBesideProgramThenPerUser) {
    TempSettings dir;
    // Both places lie inside the temporary folder, so the real program folder and home are never
    // touched; the per-user file is only a path here and is never created.
    const SettingsPlaces places{dir.dir() / "bin", dir.dir() / "config" / "quorlane" / "Setting.ini"};
    fs::create_directory(places.programDir);

    SettingsLocation chosen = chooseSettingsFile(std::nullopt, places);
    EXPECT_EQ(chosen.path, places.perUserFile);
    EXPECT_EQ(chosen.source, Source::PerUser);

    writeFile(places.programDir / "Setting.ini", "[City]\n");
    chosen = chooseSettingsFile(std::nullopt, places);
    EXPECT_EQ(chosen.path, places.programDir / "Setting.ini");
    EXPECT_EQ(chosen.source, Source::BesideProgram);

    chosen = chooseSettingsFile(dir.dir() / "other.ini", places);  // named wins, whether it exists or not
    EXPECT_EQ(chosen.path, dir.dir() / "other.ini");
    EXPECT_EQ(chosen.source, Source::Named);
    // A relative name is made absolute against the current working directory.
    EXPECT_EQ(chooseSettingsFile(fs::path("my.ini"), places).path, fs::current_path() / "my.ini");
}

TEST(SettingsLocation, PerUserFileIsInTheUsersConfigurationFolder) {
    {
        // An absolute XDG_CONFIG_HOME takes precedence, with quorlane/Setting.ini placed directly
        // under it rather than under .config.
        ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/quorlane-xdg");
        EXPECT_EQ(perUserSettingsFile(), fs::path("/tmp/quorlane-xdg/quorlane/Setting.ini"));
    }
    // With XDG_CONFIG_HOME unset, the file goes under HOME/.config.
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", "/tmp/quorlane-home");
    EXPECT_EQ(perUserSettingsFile(), fs::path("/tmp/quorlane-home/.config/quorlane/Setting.ini"));
}

TEST(SettingsLocation, ARelativeConfigFolderIsIgnoredAndAMissingHomeIsLookedUp) {
    // A relative XDG_CONFIG_HOME is ignored, falling through to HOME as if it were unset.
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/config");
    {
        ScopedEnv home("HOME", "/tmp/quorlane-home");
        EXPECT_EQ(perUserSettingsFile(), fs::path("/tmp/quorlane-home/.config/quorlane/Setting.ini"));
    }
    // When HOME is unset, empty or relative, the home folder comes from the user database entry
    // for the effective user, so the expected path is built the same way.
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    const fs::path fromUserList = fs::path(user->pw_dir) / ".config" / "quorlane" / "Setting.ini";
    // The streamed label tells which of the three HOME values failed.
    for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        ScopedEnv unset("HOME", home);
        EXPECT_EQ(perUserSettingsFile(), fromUserList) << (home ? home : "(unset)");
    }
}

TEST(SettingsLocation, WithoutAHomeFolderNothingIsWrittenAndTheRemedyIsSaid) {
    // A per-user location with an empty path: reads must give defaults and the write must fail
    // rather than write anywhere.
    const SettingsLocation nowhere{fs::path(), Source::PerUser};
    const std::string problem = "There is no home folder for the per-user settings file (HOME is not set, or not a "
                                "whole path).";
    EXPECT_EQ(settingsFileProblem(nowhere), problem);
    Profile profile(nowhere.path);
    nowhere.prepare(profile);
    EXPECT_EQ(profile.GetProfileString("City", "Name", "none"), "none");
    EXPECT_EQ(profile.WriteProfileString("City", "Name", "Paris").error, problem + kHint);
}

TEST(SettingsLocation, PerUserFolderIsMadeOnTheFirstWriteOnly) {
    TempSettings dir;
    const fs::path config = dir.dir() / "config";
    const SettingsLocation location{config / "quorlane" / "Setting.ini", Source::PerUser};
    Profile profile(location.path);
    location.prepare(profile);

    // Reading (as start-up does) finds the defaults and makes nothing.
    EXPECT_EQ(profile.GetProfileString("City", "Name", "none"), "none");
    // A per-user file whose folders do not exist yet is no problem; they are made when needed.
    EXPECT_EQ(settingsFileProblem(location), "");
    EXPECT_FALSE(fs::exists(config));

    ASSERT_TRUE(profile.WriteProfileString("City", "Name", "Paris").ok());
    // Both folders made by the first write get owner-only access; masking with perms::all ignores
    // bits outside the permission set.
    for (const fs::path& made : {config, config / "quorlane"})
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
    EXPECT_EQ(test::readFile(location.path), "[City]\nName=Paris\n");
}

TEST(SettingsLocation, NamedFileIsCreatedButNotItsFolder) {
    TempSettings dir;
    const SettingsLocation named{dir.dir() / "Setting.ini", Source::Named};
    Profile profile(named.path);
    named.prepare(profile);
    EXPECT_EQ(settingsFileProblem(named), "");
    ASSERT_TRUE(profile.WriteProfileString("S", "k", "v").ok());
    EXPECT_TRUE(fs::exists(named.path));

    // For a named file a missing folder is a problem, and the write below must not create it.
    const SettingsLocation nowhere{dir.dir() / "missing" / "Setting.ini", Source::Named};
    EXPECT_EQ(settingsFileProblem(nowhere),
              nowhere.path.string() + ": the folder " + (dir.dir() / "missing").string() + " does not exist");
    Profile lost(nowhere.path);
    nowhere.prepare(lost);
    EXPECT_EQ(lost.WriteProfileString("S", "k", "v").error,
              nowhere.path.string() + ": the folder " + (dir.dir() / "missing").string() + " does not exist" + kHint);
    EXPECT_FALSE(fs::exists(dir.dir() / "missing"));
}

TEST(SettingsLocation, FileThatCannotBeReadIsReportedAndKept) {
    TempSettings dir;
    // A folder stands where the settings file should be.
    fs::create_directory(dir.path());  // a folder where the file should be
    const SettingsLocation location{dir.path(), Source::BesideProgram};
    EXPECT_EQ(settingsFileProblem(location), dir.path().string() + ": it is a folder, not a settings file");
    Profile profile(location.path);
    location.prepare(profile);
    EXPECT_FALSE(profile.WriteProfileString("S", "k", "v").ok());
    // The failed write leaves the folder in place rather than replacing it.
    EXPECT_TRUE(fs::is_directory(dir.path()));
}

TEST(SettingsLocation, HelpEndsWithTheFileInUse) {
    TempSettings dir("[City]\n");
    const std::string exists = settingsHelpText({dir.path(), Source::Named});
    // Taking the text from the last occurrence checks that the help ends with this line and the
    // encoding note.
    EXPECT_EQ(exists.substr(exists.rfind("Settings file in use:")),
              "Settings file in use: " + dir.path().string() + " (UTF-8)\n");
    const std::string missing = settingsHelpText({dir.dir() / "new.ini", Source::Named});
    // A file that does not exist yet is described as not created yet.
    EXPECT_NE(missing.find((dir.dir() / "new.ini").string() + " (not created yet)\n"), std::string::npos);
}

// The permission cases, met as a user that is not root.
TEST(SettingsLocationUnprivileged, UnreadableFileIsReportedWithItsReason) {
    TempSettings dir("[City]\nName=Paris\n");
    test::openToOthers(dir.dir());
    // No permissions at all, so the unprivileged user cannot open it; the reason shown is the
    // system's error text.
    fs::permissions(dir.path(), fs::perms::none);
    const SettingsLocation location{dir.path(), Source::Named};
    EXPECT_EQ(test::asUnprivileged([&] { return settingsFileProblem(location); }),
              dir.path().string() + ": cannot be read (Permission denied)");
}

TEST(SettingsLocationUnprivileged, ReadOnlyFileOrFolderFailsNamingPathAndRemedy) {
    const std::string before = "[City]\nName=Paris\n";
    TempSettings dir(before);
    // Folder and file read-only: reading still succeeds, writing must fail with the file's path
    // and leave its bytes as they were.
    fs::permissions(dir.dir(), fs::perms(0555));
    fs::permissions(dir.path(), fs::perms(0444));
    const SettingsLocation location{dir.path(), Source::BesideProgram};
    const std::string error = test::asUnprivileged([&] {
        Profile profile(location.path);
        location.prepare(profile);
        // A failed read returns its own marker so it cannot be mistaken for the write's error.
        if (profile.GetProfileString("City", "Name") != "Paris") return std::string("not read");
        return profile.WriteProfileString("City", "Name", "Rome").error;
    });
    EXPECT_EQ(error, dir.path().string() + ": Permission denied" + kHint);
    EXPECT_EQ(dir.read(), before);

    // A writable file in a folder that is not: neither the lock beside it nor
    // a temporary file can be made.
    fs::permissions(dir.path(), fs::perms(0666));
    // The error names the lock file, the settings path plus ".lock", that could not be made beside
    // it.
    EXPECT_EQ(test::asUnprivileged([&] {
                  Profile profile(location.path);
                  location.prepare(profile);
                  return profile.WriteProfileString("City", "Name", "Rome").error;
              }),
              dir.path().string() + ": cannot create the lock file " + dir.path().string() +
                  ".lock (Permission denied), so the file was not changed" + kHint);
    EXPECT_EQ(dir.read(), before);
}

TEST(SettingsLocationUnprivileged, PerUserFolderThatCannotBeMadeIsNamed) {
    TempSettings dir;
    // The read-only parent stops the write from creating the per-user quorlane folder, and the
    // error names that folder.
    fs::permissions(dir.dir(), fs::perms(0555));
    const SettingsLocation location{dir.dir() / "quorlane" / "Setting.ini", Source::PerUser};
    EXPECT_EQ(test::asUnprivileged([&] {
                  Profile profile(location.path);
                  location.prepare(profile);
                  return profile.WriteProfileString("City", "Name", "Rome").error;
              }),
              location.path.string() + ": cannot create the folder " + (dir.dir() / "quorlane").string() +
                  " (Permission denied)" + kHint);
}

}  // namespace
}  // namespace quorlane
