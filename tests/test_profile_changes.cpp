// Several programs changing one settings file: the lock beside it, stale locks
// of killed processes, bounded waits, owners kept, and what a reader sees.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "city_list.h"
#include "profile.h"
#include "temp_settings.h"

namespace quorlane {
namespace {

namespace fs = std::filesystem;
using test::TempSettings;

// The numeric id used as both user and group when a test drops root or gives a file to another
// user.
constexpr uid_t kNobody = 65534;

// A child process that runs `body` and exits with its result (0 = fine).
template <typename Body>
pid_t spawn(Body body) {
    const pid_t pid = ::fork();
    // _exit ends the child without running atexit handlers or flushing stdio, so only the parent
    // reports test results.
    if (pid == 0) _exit(body());
    return pid;
}

int exitCode(pid_t pid) {
    int status = 0;
    // Returns -1 when waitpid fails. A death by signal maps to 128 plus the signal number, which
    // is what LockOfAKilledProcessIsTakenOver expects.
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void waitFor(int fd) {
    char byte = 0;
    // Blocks until one byte arrives or every write end of the pipe is closed; which of the two
    // happened is not used.
    if (::read(fd, &byte, 1) != 1) byte = 0;
}
void signal(int fd) {
    const char byte = 1;
    // Sends the one byte that wakes a waitFor on the other end.
    if (::write(fd, &byte, 1) != 1) perror("write");
}

// Twelve processes each add three cities under a Profile::Change. If a name or record were lost,
// the final 36 names and 36 "+010010100" records would not add up, and the lock file must be gone
// at the end.
TEST(ProfileChanges, ConcurrentWritersLoseNoCity) {
    TempSettings settings("[City]\nName=\n");
    constexpr int kWriters = 12, kCitiesEach = 3;
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> writers;
    const auto start = std::chrono::steady_clock::now();
    for (int w = 0; w < kWriters; ++w) {
        writers.push_back(spawn([&, w] {
            ::close(gate[1]);
            // Each child closes its copy of gate[1], so reads end only when the parent closes its
            // copy too. This releases all twelve at once.
            waitFor(gate[0]);  // all start together when the gate closes
            Profile profile(settings.path());
            for (int c = 0; c < kCitiesEach; ++c) {
                const std::string name = "City" + std::to_string(w) + "-" + std::to_string(c);
                // One command: test, then add the name and the record, under one lock.
                Profile::Change change(profile);
                // Exit code 1 means the lock was not taken or the name was already there; 2 means
                // a write failed.
                if (!change || isDuplicateName(profile.GetProfileString("City", "Name"), name)) return 1;
                if (!appendCityName(profile, name) ||
                    !writeCityRecord(profile, name, Attr::parse("+010010100"), Rule::parse("14002010040090200")))
                    return 2;
            }
            return 0;
        }));
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (pid_t pid : writers) EXPECT_EQ(exitCode(pid), 0);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);

    Profile profile(settings.path());
    const std::vector<std::string> names = cityNames(profile);
    int records = 0;
    // Counts the names whose own section holds the Attr every writer stored.
    for (const std::string& name : names) records += profile.GetProfileString(name, "Attr") == "+010010100" ? 1 : 0;
    std::printf("%d processes added %d cities each at once in %lld ms: %zu of %d names and %d records in the file\n",
                kWriters, kCitiesEach, static_cast<long long>(ms.count()), names.size(), kWriters * kCitiesEach, records);
    EXPECT_EQ(names.size(), std::size_t(kWriters * kCitiesEach));
    EXPECT_EQ(records, kWriters * kCitiesEach);
    EXPECT_FALSE(fs::exists(profile.lockPath()));
}

TEST(ProfileChanges, LockOfAKilledProcessIsTakenOver) {
    TempSettings settings("[S]\nk=1\n");
    // SIGKILL ends the child without running destructors, so the Change never releases the lock
    // and the lock file stays.
    const pid_t holder = spawn([&] {
        Profile profile(settings.path());
        Profile::Change change(profile);
        ::raise(SIGKILL);  // dies holding the lock
        return 0;
    });
    EXPECT_EQ(exitCode(holder), 128 + SIGKILL);
    Profile profile(settings.path());
    ASSERT_TRUE(fs::exists(profile.lockPath()));
    // The 2000 ms wait gives the Profile time to see that the holder is dead and take over the
    // lock, after which the lock file must be removed.
    profile.setLockWait(std::chrono::milliseconds(2000));
    EXPECT_TRUE(profile.WriteProfileString("S", "k", "2").ok());
    EXPECT_EQ(settings.read(), "[S]\nk=2\n");
    EXPECT_FALSE(fs::exists(profile.lockPath()));
}

TEST(ProfileChanges, WriterGivesUpOnALiveHolderAndSaysWhoHoldsIt) {
    TempSettings settings("[S]\nk=1\n");
    int held[2], release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    // The child takes the lock, signals, and holds it until released. Exit code 0 means the Change
    // really got the lock.
    const pid_t holder = spawn([&] {
        Profile profile(settings.path());
        Profile::Change change(profile);
        signal(held[1]);
        waitFor(release[0]);
        return change ? 0 : 1;
    });
    waitFor(held[0]);

    Profile profile(settings.path());
    // The 300 ms wait makes the write give up while the holder is still alive. The error must name
    // the holder's pid.
    profile.setLockWait(std::chrono::milliseconds(300));
    EXPECT_EQ(profile.GetProfileString("S", "k"), "1");  // reading never waits
    const WriteResult result = profile.WriteProfileString("S", "k", "2");
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error.starts_with(settings.path().string() + ": the file is being changed by ")) << result.error;
    EXPECT_NE(result.error.find("process " + std::to_string(holder)), std::string::npos) << result.error;
    EXPECT_EQ(settings.read(), "[S]\nk=1\n");

    signal(release[1]);
    EXPECT_EQ(exitCode(holder), 0);
    EXPECT_TRUE(profile.WriteProfileString("S", "k", "2").ok());
}

// Runs `body` as nobody, so permission checks apply even when the tests run as root.
template <typename Body>
int asUnprivilegedUser(Body body) {
    return exitCode(spawn([&] {
        // setgid comes before setuid because after giving up root the process can no longer change
        // its group. Exit code 90 marks a failed switch.
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) return 90;
        return body();
    }));
}

TEST(ProfileChanges, UnwritableLockLocationLeavesTheFileAsItWas) {
    TempSettings settings("[S]\nk=1\n");
    // The file may be written by anyone, its folder only by its owner.
    ::chmod(settings.path().c_str(), 0666);
    ::chmod(settings.dir().c_str(), 0755);
    // Non-root runs skip here, after the chmod calls.
    if (::geteuid() != 0) GTEST_SKIP() << "needs to switch to another user";
    int message[2];
    ASSERT_EQ(::pipe(message), 0);
    // The error text goes back through the pipe because the write runs in a child process.
    const int code = asUnprivilegedUser([&] {
        Profile profile(settings.path());
        const WriteResult result = profile.WriteProfileString("S", "k", "2");
        if (::write(message[1], result.error.data(), result.error.size()) < 0) return 3;
        return result.ok() ? 1 : 0;
    });
    ::close(message[1]);
    // The buffer is zeroed and at most 511 bytes are read, so the text always ends in a zero byte.
    char text[512] = {};
    ASSERT_GE(::read(message[0], text, sizeof text - 1), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(std::string(text), settings.path().string() + ": cannot create the lock file " + settings.path().string() +
                                     ".lock (Permission denied), so the file was not changed");
    EXPECT_EQ(settings.read(), "[S]\nk=1\n");
}

TEST(ProfileChanges, RewriteKeepsOwnerGroupAndPermissions) {
    // Root rewrites a file owned by the other user with mode 0640. The rewritten file must keep
    // owner, group and mode, so that user can still write it.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    TempSettings settings("[S]\nk=1\n");
    ASSERT_EQ(::chown(settings.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(settings.path().c_str(), 0640), 0);
    Profile profile(settings.path());
    ASSERT_TRUE(profile.WriteProfileString("S", "k", "2").ok());
    struct stat st {};
    ASSERT_EQ(::stat(settings.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNobody);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The user still owns it: they can change it themselves.
    ::chmod(settings.dir().c_str(), 0777);
    EXPECT_EQ(asUnprivilegedUser([&] { return Profile(settings.path()).WriteProfileString("S", "k", "3") ? 0 : 1; }), 0);
    EXPECT_EQ(settings.read(), "[S]\nk=3\n");
}

// While a View is open, reads give the state the View began with. Afterwards the outside change
// appears and is counted once, and the Profile's own write is not counted. With rereading turned
// off, reads keep the cached state until reread() picks up and counts the second outside change.
TEST(ProfileChanges, AViewReadsOneStateAndCountsOutsideChanges) {
    TempSettings settings("[S]\nk=1\n");
    Profile profile(settings.path());
    EXPECT_EQ(profile.GetProfileString("S", "k"), "1");
    {
        Profile::View view(profile);
        EXPECT_EQ(profile.GetProfileString("S", "k"), "1");
        settings.write("[S]\nk=22\n");
        EXPECT_EQ(profile.GetProfileString("S", "k"), "1");  // the state the command began with
    }
    EXPECT_EQ(profile.GetProfileString("S", "k"), "22");
    EXPECT_EQ(profile.outsideChanges(), 1u);

    // Our own writes are not changes by others.
    ASSERT_TRUE(profile.WriteProfileString("S", "k", "3").ok());
    EXPECT_EQ(profile.GetProfileString("S", "k"), "3");
    EXPECT_EQ(profile.outsideChanges(), 1u);

    profile.setRereadEveryRead(false);
    settings.write("[S]\nk=444\n");
    EXPECT_EQ(profile.GetProfileString("S", "k"), "3");
    profile.reread();
    EXPECT_EQ(profile.GetProfileString("S", "k"), "444");
    EXPECT_EQ(profile.outsideChanges(), 2u);
}

// With rereading off, the cache still holds only "Paris". The Change must reread under the lock,
// so the append builds on "Paris,Rome" and keeps Rome.
TEST(ProfileChanges, AChangeBuildsOnTheFileAsItIsUnderTheLock) {
    TempSettings settings("[City]\nName=Paris\n");
    Profile profile(settings.path());
    profile.setRereadEveryRead(false);
    EXPECT_EQ(cityNames(profile), std::vector<std::string>{"Paris"});
    settings.write("[City]\nName=Paris,Rome\n");  // another program, while we were not looking
    {
        Profile::Change change(profile);
        ASSERT_TRUE(change);
        ASSERT_TRUE(appendCityName(profile, "Oslo").ok());
    }
    EXPECT_EQ(settings.read(), "[City]\nName=Paris,Rome,Oslo\n");
}

}  // namespace
}  // namespace quorlane
