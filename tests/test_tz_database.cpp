// The database folder: which files are zone names, why a name does not load,
// and TZDIR naming another folder.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "compiled_zones.h"
#include "env_scope.h"
#include "temp_settings.h"
#include "tz_database.h"
#include "unprivileged.h"
#include "zone_folder.h"

using namespace quorlane;
namespace fs = std::filesystem;

namespace {

// zic source for the fixture: an EU-style rule pair driving Test/North, a fixed zone three hours
// east, a Factory zone, and a link, so Test/Alias loads the same data as Test/North.
const char* const kSource = R"(
Rule EU 1981 max - Mar lastSun 1:00u 1:00 S
Rule EU 1996 max - Oct lastSun 1:00u 0 -
Zone Test/North 1:00 EU CE%sT
Zone Etc/GMT-3 3 - +03
Zone Factory 0 - -00
Link Test/North Test/Alias
)";

// A folder laid out as the system's: zones, links, the tables beside them,
// the posix/ and right/ copies, and the two names that are not zones.
struct Database {
    // The compiled folder exists before the constructor body runs, so the body can add files
    // beside the zones that zic wrote.
    test::CompiledZones zones{kSource};
    Database() {
        const fs::path& d = zones.dir();
        // Plain-text tables in the root: names() leaves them out, and loading zone.tab is refused
        // as not compiled time-zone data.
        std::ofstream(d / "zone.tab") << "# country code, coordinates, zone\n";
        std::ofstream(d / "tzdata.zi") << "# version test\n";
        std::ofstream(d / "leapseconds") << "Leap 2016 Dec 31 23:59:60 + S\n";
        // The posix/ and right/ copies load by their full path but are absent from names().
        for (const char* copy : {"posix", "right"}) {
            fs::create_directories(d / copy);
            fs::copy(d / "Test", d / copy / "Test", fs::copy_options::recursive);
        }
        // posixrules is a relative symlink and localtime an absolute one; both load, yet neither
        // appears in names().
        fs::create_symlink("Test/North", d / "posixrules");
        fs::create_symlink(d / "Test/North", d / "localtime");
        fs::create_directories(d / "Empty");
        // Only the first 60 bytes of a good file, so the data is cut short: it is listed in
        // names() but refused as damaged.
        std::ofstream(d / "Test/Damaged") << zones.bytes("Test/North").substr(0, 60);
        ::mkfifo((d / "Test/Pipe").c_str(), 0644);
    }
    // Each call builds a new TimeZoneDatabase rooted at the compiled folder.
    TimeZoneDatabase database() const { return TimeZoneDatabase(zones.dir()); }
};

}  // namespace

TEST(TzDatabase, NamesAreTheZoneFilesAndLinks) {
    const Database db;
    // Sorted, and Test/Damaged counts as a name although it does not load, while Test/Pipe, the
    // tables, Empty and the subfolder copies do not.
    EXPECT_EQ(db.database().names(),
              (std::vector<std::string>{"Etc/GMT-3", "Factory", "Test/Alias", "Test/Damaged", "Test/North"}));
    // A root that does not exist gives an empty list, not an error.
    EXPECT_TRUE(TimeZoneDatabase(db.zones.dir() / "missing").names().empty());
}

TEST(TzDatabase, LoadsEveryCompiledName) {
    const Database db;
    for (const char* name : {"Test/North", "Test/Alias", "Etc/GMT-3", "Factory", "posix/Test/North", "right/Test/North",
                             "posixrules", "localtime"}) {
        const LoadedZone loaded = db.database().load(name);
        EXPECT_TRUE(loaded.zone) << name << ": " << loaded.error;
    }
    // 1 July 2030 lies between the last Sundays of March and October, so Test/Alias is on summer
    // time (CEST), and Etc/GMT-3 gives 3 × 3600 = 10800 seconds.
    const auto at = std::chrono::sys_days{std::chrono::year{2030} / 7 / 1};
    EXPECT_EQ(db.database().load("Etc/GMT-3").zone->typeAt(at).utcOffset, 3 * 3600);
    EXPECT_EQ(db.database().load("Test/Alias").zone->typeAt(at).abbreviation, "CEST");
}

// Refused with the name, the reason and where it looked.
TEST(TzDatabase, SaysWhyANameDoesNotLoad) {
    const Database db;
    const std::string root = db.zones.dir().string();
    // Empty names, "..", absolute paths, doubled or trailing slashes, "./" and embedded newlines
    // all share the not-a-path-inside-the-root reason, checked before any file is looked up.
    const std::pair<std::string, std::string> cases[] = {
        {"Test/Nowhere", "there is no such file in " + root},
        {"paris", "there is no such file in " + root},
        {"Test/North/x", "there is no such file in " + root},
        {"Test", root + "/Test is a folder of zones, not a zone"},
        {"zone.tab", root + "/zone.tab is not compiled time-zone data"},
        {"Test/Pipe", root + "/Test/Pipe is not compiled time-zone data"},
        {"Test/Damaged", root + "/Test/Damaged is damaged"},
        {"", "a zone's name is a path inside " + root},
        {"../zoneinfo/Test/North", "a zone's name is a path inside " + root},
        {"/etc/localtime", "a zone's name is a path inside " + root},
        {"Test//North", "a zone's name is a path inside " + root},
        {"./Test/North", "a zone's name is a path inside " + root},
        {"Test/North/", "a zone's name is a path inside " + root},
        {"Test/North\nName=x", "a zone's name is a path inside " + root},
    };
    for (const auto& [name, reason] : cases) {
        const LoadedZone loaded = db.database().load(name);
        EXPECT_FALSE(loaded.zone) << name;
        // rfind at position 0 returning 0 means the error starts with the quoted name and the
        // common lead-in; the reason may come anywhere after it.
        EXPECT_EQ(loaded.error.rfind("\"" + name + "\" is not a time zone known to this system: ", 0), 0u) << loaded.error;
        EXPECT_NE(loaded.error.find(reason), std::string::npos) << loaded.error;
    }
    // With no root folder, any name reports that folder missing.
    EXPECT_NE(TimeZoneDatabase(db.zones.dir() / "missing").load("Test/North").error.find("the folder " + root + "/missing does not exist"),
              std::string::npos);
}

TEST(TzDatabase, UnreadableFileSaysWhy) {
    const Database db;
    const fs::path file = db.zones.dir() / "Test/North";
    // A file with no permission bits is still readable by a privileged process, so the folders
    // above it are opened to others and the load runs unprivileged.
    fs::permissions(file, fs::perms::none);
    test::openToOthers(db.zones.dir().parent_path());
    test::openToOthers(db.zones.dir());
    test::openToOthers(db.zones.dir() / "Test");
    // asUnprivileged hands back the lambda's result, here the error text.
    const std::string error = test::asUnprivileged([&] { return db.database().load("Test/North").error; });
    EXPECT_NE(error.find("cannot read " + file.string() + ": Permission denied"), std::string::npos) << error;
}

TEST(TzDatabase, TzdirNamesTheFolder) {
    const Database db;
    {
        // TZDIR is set only for this block; system() picks up each change of it, as the loop below
        // shows.
        test::ScopedEnv tzdir("TZDIR", db.zones.dir().string());
        EXPECT_EQ(TimeZoneDatabase::system().root(), db.zones.dir());
        EXPECT_TRUE(TimeZoneDatabase::system().load("Etc/GMT-3").zone);
    }
    // Not absolute, empty or unset: the system's folder.
    for (const std::optional<std::string>& value : {std::optional<std::string>("zoneinfo"), std::optional<std::string>(""),
                                                    std::optional<std::string>()}) {
        test::ScopedEnv tzdir("TZDIR", value);
        EXPECT_EQ(TimeZoneDatabase::system().root(), fs::path(kSystemZoneFolder));
    }
}

// A zone is parsed once and kept, but an update of the database is seen at
// once, whether it renames new files into place or rewrites them.
TEST(TzDatabase, ZoneChangedUnderneathIsReadAgain) {
    const Database db;
    const fs::path north = db.zones.dir() / "Test/North";
    const std::string northBytes = db.zones.bytes("Test/North");
    // Mid-November 2023 is after the last Sunday of October, so Test/North is on standard time:
    // 3600.
    const auto at = std::chrono::sys_seconds{std::chrono::seconds{1700000000}};  // November 2023
    EXPECT_EQ(db.database().load("Test/North").zone->typeAt(at).utcOffset, 3600);
    EXPECT_EQ(db.database().load("Test/North").zone->typeAt(at).utcOffset, 3600);

    // Writing a new file and renaming it over the old one replaces the file, while the trunc write
    // below changes the same file in place; both must be noticed.
    const fs::path replacement = db.zones.dir() / "Test/North.new";
    std::ofstream(replacement, std::ios::binary) << db.zones.bytes("Etc/GMT-3");
    fs::rename(replacement, north);
    const LoadedZone renamed = db.database().load("Test/North");
    ASSERT_TRUE(renamed.zone) << renamed.error;
    EXPECT_EQ(renamed.zone->typeAt(at).utcOffset, 3 * 3600);

    std::ofstream(north, std::ios::binary | std::ios::trunc) << northBytes;
    const LoadedZone rewritten = db.database().load("Test/North");
    ASSERT_TRUE(rewritten.zone) << rewritten.error;
    EXPECT_EQ(rewritten.zone->typeAt(at).utcOffset, 3600);

    // Once the file is gone, load fails instead of returning the kept zone.
    fs::remove(north);
    EXPECT_FALSE(db.database().load("Test/North").zone);
}

TEST(TimeZoneData, VersionFromTzdataZiUnderTzdir) {
    test::TempSettings dir;
    // No tzdata.zi yet, so the version is "unknown".
    EXPECT_EQ(timeZoneDataVersion(dir.dir()), "unknown");
    std::ofstream(dir.dir() / "tzdata.zi") << "# version 2099z\n# ddeps\nR x 2000 o - Mar 1 2 1 -\n";
    EXPECT_EQ(timeZoneDataVersion(dir.dir()), "2099z");
    {
        const test::EnvScope tzdir("TZDIR", dir.dir().c_str());
        EXPECT_EQ(timeZoneFolder(), dir.dir());
        EXPECT_EQ(timeZoneDataVersion(), "2099z");
    }
    {
        // A relative TZDIR is ignored, and so is an unset one below.
        const test::EnvScope relative("TZDIR", "zoneinfo");  // not an absolute path: not taken
        EXPECT_EQ(timeZoneFolder(), std::filesystem::path("/usr/share/zoneinfo"));
    }
    const test::EnvScope none("TZDIR", nullptr);
    EXPECT_EQ(timeZoneFolder(), std::filesystem::path("/usr/share/zoneinfo"));
    // The stream truncates the file, and with no "# version" line the version goes back to
    // "unknown".
    std::ofstream(dir.dir() / "tzdata.zi") << "R x 2000 o - Mar 1 2 1 -\n";
    EXPECT_EQ(timeZoneDataVersion(dir.dir()), "unknown");
}
