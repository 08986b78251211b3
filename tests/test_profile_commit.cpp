// One command, one change: a Change keeps its writes in memory, reads see
// them, and they reach the file in one rewrite when it commits, all of them
// or none. A write that fails at any byte leaves the old file as it was.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "city_list.h"
#include "device_settings.h"
#include "profile.h"
#include "temp_settings.h"

namespace quorlane {
namespace {

namespace fs = std::filesystem;
using test::TempSettings;

const std::string kBefore = "[City]\r\nName=Paris\r\n\r\n[Paris]\r\nAttr=+010010100\r\n";

// The writes of adding Madrid: the list, then the record and ten year entries.
WriteResult addMadrid(Profile& profile) {
    if (WriteResult r = appendCityName(profile, "Madrid"); !r) return r;
    if (WriteResult r = writeCityRecord(profile, "Madrid", Attr::parse("+010010100"), Rule::parse("14002010040090200")); !r)
        return r;
    for (int year = 2026; year < 2036; ++year) {
        if (WriteResult r = writeYearEntry(profile, "Madrid", year, "0329020010250300"); !r) return r;
    }
    return {};
}

// The writer the program uses, counting how often it replaced the file.
struct CountingWriter {
    int* count;
    WriteResult operator()(const fs::path& path, const std::string& bytes) const {
        ++*count;
        return writeFileAtomically(path, bytes);
    }
};

TEST(ProfileCommit, AChangeWritesOnceAndReadsItsOwnWrites) {
    TempSettings settings(kBefore);
    int rewrites = 0;
    Profile profile(settings.path(), CountingWriter{&rewrites});
    Profile other(settings.path());  // another program, reading meanwhile
    {
        Profile::Change change(profile);
        ASSERT_TRUE(change);
        ASSERT_TRUE(addMadrid(profile));
        EXPECT_EQ(cityNames(profile), (std::vector<std::string>{"Paris", "Madrid"}));
        EXPECT_EQ(readYearEntry(profile, "madrid", 2030), "0329020010250300");
        ASSERT_TRUE(profile.WriteProfileInt("Send", "Com", 7));
        EXPECT_EQ(profile.GetProfileInt("Send", "Com", 0), 7);
        EXPECT_EQ(settings.read(), kBefore);
        EXPECT_EQ(cityNames(other), std::vector<std::string>{"Paris"});
        EXPECT_EQ(rewrites, 0);
        ASSERT_TRUE(change.commit());
        EXPECT_EQ(rewrites, 1);
        EXPECT_EQ(cityNames(other), (std::vector<std::string>{"Paris", "Madrid"}));
    }
    EXPECT_EQ(rewrites, 1);
    // Single writes outside a change are written at once, each.
    ASSERT_TRUE(profile.WriteProfileString("Send", "Com", "2"));
    ASSERT_TRUE(profile.WriteProfileString("Send", "ID", "3"));
    EXPECT_EQ(rewrites, 3);
    EXPECT_EQ(Profile(settings.path()).GetProfileString("Send", "ID"), "3");
}

TEST(ProfileCommit, AChangeEndingWithoutCommitStillWritesWhatItSet) {
    TempSettings settings(kBefore);
    Profile profile(settings.path());
    {
        Profile::Change change(profile);
        ASSERT_TRUE(profile.WriteProfileString("Send", "Com", "4"));
    }
    EXPECT_EQ(Profile(settings.path()).GetProfileString("Send", "Com"), "4");
}

TEST(ProfileCommit, ARefusedWriteFailsTheWholeChange) {
    TempSettings settings(kBefore);
    Profile profile(settings.path());
    {
        Profile::Change change(profile);
        ASSERT_TRUE(appendCityName(profile, "Madrid"));
        const WriteResult refused = profile.WriteProfileString("Madrid", "Attr", "two\nlines");
        EXPECT_FALSE(refused);
        EXPECT_TRUE(change.failed());
        // Nothing more is set, and the commit says what failed.
        EXPECT_EQ(profile.WriteProfileString("Madrid", "Rule", "1").error, refused.error);
        EXPECT_EQ(change.commit().error, refused.error);
        EXPECT_EQ(cityNames(profile), std::vector<std::string>{"Paris"});
    }
    EXPECT_EQ(settings.read(), kBefore);
    // The next change starts afresh.
    EXPECT_TRUE(appendCityName(profile, "Madrid"));
    EXPECT_EQ(cityNames(Profile(settings.path())), (std::vector<std::string>{"Paris", "Madrid"}));
}

TEST(ProfileCommit, InnerChangesCommitWithTheOutermost) {
    TempSettings settings(kBefore);
    int rewrites = 0;
    Profile profile(settings.path(), CountingWriter{&rewrites});
    Profile::Change outer(profile);
    {
        Profile::Change inner(profile);
        ASSERT_TRUE(profile.WriteProfileString("Send", "Com", "5"));
        EXPECT_TRUE(inner.commit());  // says the change is fine so far, writes nothing
    }
    EXPECT_EQ(rewrites, 0);
    EXPECT_EQ(settings.read(), kBefore);
    ASSERT_TRUE(outer.commit());
    EXPECT_EQ(rewrites, 1);
    EXPECT_EQ(Profile(settings.path()).GetProfileString("Send", "Com"), "5");
}

// A disk that fills after `room` bytes of the temporary file: the writer
// meets the failure at that byte, the temporary file goes.
struct FullAfter {
    std::size_t room;
    WriteResult operator()(const fs::path& path, const std::string& bytes) const {
        if (bytes.size() <= room) return writeFileAtomically(path, bytes);
        const fs::path temp = fs::path(path).concat(".tmp-full");
        std::ofstream(temp, std::ios::binary) << bytes.substr(0, room);
        fs::remove(temp);
        return {path.string() + ": " + std::strerror(ENOSPC)};
    }
};

TEST(ProfileCommit, ACommandThatFailsAtAnyByteLeavesTheOldFile) {
    TempSettings settings(kBefore);
    std::string after;
    {
        TempSettings reference(kBefore);
        Profile profile(reference.path());
        Profile::Change change(profile);
        ASSERT_TRUE(addMadrid(profile));
        ASSERT_TRUE(change.commit());
        after = reference.read();
    }
    for (std::size_t room = 0; room <= after.size(); ++room) {
        settings.write(kBefore);
        Profile profile(settings.path(), FullAfter{room});
        Profile::Change change(profile);
        ASSERT_TRUE(addMadrid(profile));
        const WriteResult committed = change.commit();
        const std::string now = settings.read();
        if (room < after.size()) {
            ASSERT_EQ(committed.error, settings.path().string() + ": No space left on device") << room;
            ASSERT_EQ(now, kBefore) << "failed at byte " << room;
            EXPECT_TRUE(change.failed());
            EXPECT_EQ(cityNames(profile), std::vector<std::string>{"Paris"});
        } else {
            ASSERT_TRUE(committed) << committed.error;
            ASSERT_EQ(now, after);
        }
    }
}

// A real full disk: a small tmpfs, mounted when this process may (root with
// the right to mount), filled until a rewrite no longer fits.
class SmallDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
        if (::mount("quorlane-test", m_dir.dir().c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        m_mounted = true;
    }
    void TearDown() override {
        if (m_mounted) ::umount2(m_dir.dir().c_str(), MNT_DETACH);
    }
    // Fills the disk, leaving about `left` bytes.
    void fillLeaving(std::size_t left) {
        std::ofstream filler(m_dir.dir() / "filler", std::ios::binary);
        struct statvfs fs {};
        const std::string block(1024, 'x');
        while (::statvfs(m_dir.dir().c_str(), &fs) == 0 && fs.f_bavail * fs.f_frsize > left + block.size()) {
            filler << block;
            filler.flush();
            if (!filler) break;
        }
    }
    TempSettings m_dir;
    bool m_mounted = false;
};

TEST_F(SmallDisk, AZoneCommandOnAFullDiskStoresNothing) {
    m_dir.write(kBefore + std::string(6000, ';') + "\r\n");
    const std::string before = m_dir.read();
    fillLeaving(4096);  // room for the lock, not for the new file
    Profile profile(m_dir.path());
    Profile::Change change(profile);
    ASSERT_TRUE(change) << change.result().error;
    ASSERT_TRUE(addMadrid(profile));
    EXPECT_EQ(change.commit().error, m_dir.path().string() + ": No space left on device");
    EXPECT_EQ(m_dir.read(), before);
    EXPECT_EQ(cityNames(Profile(m_dir.path())), std::vector<std::string>{"Paris"});
}

TEST_F(SmallDisk, ALockThatCannotBeMadeSaysWhy) {
    m_dir.write(kBefore);
    fillLeaving(0);
    Profile profile(m_dir.path());
    const WriteResult result = profile.WriteProfileString("Send", "Com", "2");
    EXPECT_EQ(result.error, m_dir.path().string() + ": cannot create the lock file " + m_dir.path().string() +
                                ".lock (No space left on device), so the file was not changed");
    EXPECT_EQ(m_dir.read(), kBefore);
}

TEST(ProfileCommit, OptionSettingsAreStoredAllOrNone) {
    TempSettings settings(kBefore);
    Profile profile(settings.path(), FullAfter{0});
    OptionSettings chosen;
    chosen.com = 3;
    chosen.id = 7;
    EXPECT_FALSE(chosen.write(profile));
    EXPECT_EQ(settings.read(), kBefore);
}

}  // namespace
}  // namespace quorlane
