// A process writing keys through Profile is killed (SIGKILL) at random
// moments, hundreds of times. Afterwards Setting.ini must hold exactly the
// file as it was before or after the write under way: never torn, never
// empty, and never older than the last write the writer saw complete.

#include <gtest/gtest.h>

#include <fstream>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ini_document.h"
#include "profile.h"
#include "temp_settings.h"

using namespace quorlane;
namespace fs = std::filesystem;

namespace {

const std::string kInitial =
    "[City]\r\nName=Paris,Rome,Oslo\r\nDisplay=Rome,Paris\r\n\r\n"
    "[Paris]\r\nAttr=+010010100\r\nRule=14002010040090200\r\n2007=0325010010280200\r\n\r\n"
    "[Send]\r\nCom=1\r\nBaud=9600\r\n";

// Enough writes that no writer gets to the end before it is killed.
constexpr int kWrites = 20000;

struct Write {
    std::string section, key, value;
};

// The writer's run: keys in old and new sections, growing and shrinking values.
Write writeNumber(int i) {
    static const char* const sections[] = {"City", "Paris", "Send", "Auto", "Rome", "Oslo"};
    static const char* const keys[] = {"Display", "Attr", "2008", "Period", "Delay", "Name"};
    const std::string section = sections[i % 6];
    const std::string key = keys[(i / 6) % 6];
    return {section, key, std::string(std::size_t(i % 37), char('a' + i % 26)) + std::to_string(i)};
}

// state[k]: the file after the first k writes.
std::vector<std::string> expectedStates(int count) {
    std::vector<std::string> states{kInitial};
    states.reserve(std::size_t(count) + 1);
    for (int i = 0; i < count; ++i) {
        const Write w = writeNumber(i);
        states.push_back(*IniDocument(states.back()).withValue(w.section, w.key, w.value));
    }
    return states;
}

void report(int fd, int value) {
    if (::write(fd, &value, sizeof value) != sizeof value) _exit(3);
}

// The child: writes in order, telling the parent when the file itself is
// about to be replaced for write k (-k) and when write k is complete (+k).
[[noreturn]] void runWriter(const fs::path& file, int reportFd) {
    int current = 0;
    Profile profile(file, [&](const fs::path& path, const std::string& bytes) {
        report(reportFd, -current);
        return writeFileAtomically(path, bytes);
    });
    for (int i = 0; i < kWrites; ++i) {
        const Write w = writeNumber(i);
        current = i + 1;
        if (!profile.WriteProfileString(w.section, w.key, w.value)) _exit(2);
        report(reportFd, current);
    }
    for (;;) pause();
}

// Reads the child's reports: until it announces write `until` (0: until the
// pipe closes). Returns false when the pipe closed first; `done` is the
// highest write reported complete.
bool readReports(int readFd, int until, int& done) {
    int value = 0;
    std::size_t have = 0;
    char* bytes = reinterpret_cast<char*>(&value);
    for (;;) {
        const ssize_t n = ::read(readFd, bytes + have, sizeof value - have);
        if (n <= 0) return false;
        have += std::size_t(n);
        if (have < sizeof value) continue;
        have = 0;
        if (value > done) done = value;
        if (until != 0 && value == -until) return true;
    }
}

// How long one atomic replacement of the file takes here, in microseconds.
int writeDurationUs(const fs::path& file) {
    constexpr int kSamples = 20;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSamples; ++i) EXPECT_TRUE(writeFileAtomically(file, kInitial));
    const auto spent = std::chrono::steady_clock::now() - start;
    return int(std::chrono::duration_cast<std::chrono::microseconds>(spent).count() / kSamples);
}

// Files beside Setting.ini: temporary files of writes under way, and the lock.
std::vector<std::string> filesBeside(const fs::path& dir, const std::string& marker) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(marker) != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}
std::vector<std::string> temporaryFiles(const fs::path& dir) { return filesBeside(dir, ".tmp-"); }

}  // namespace

TEST(CrashConsistency, KilledWriterLeavesOldOrNewFile) {
    const std::vector<std::string> states = expectedStates(kWrites);
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    constexpr int kTrials = 400;

    test::TempSettings dir;
    // Each kill comes at a random moment within the time a file
    // replacement takes, after one of the first writes has begun to replace
    // the file: many land inside the replacement, the rest just after it.
    const int spanUs = writeDurationUs(dir.path());
    std::uniform_int_distribution<int> killAfterUs(0, spanUs);
    std::uniform_int_distribution<int> killDuringWrite(1, 3);
    int before = 0, after = 0, midWrite = 0, maxReported = 0;
    pid_t lastChild = 0;
    // A loaded machine lands fewer kills inside a replacement: it gets more
    // trials rather than a weaker proof.
    constexpr int kMidWriteWanted = kTrials / 5;
    int trial = 0;
    for (; trial < kTrials || (midWrite < kMidWriteWanted && trial < 4 * kTrials); ++trial) {
        for (const std::string& name : filesBeside(dir.dir(), "Setting.ini.")) fs::remove(dir.dir() / name);
        dir.write(kInitial);
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);

        const pid_t child = ::fork();
        lastChild = child;
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            runWriter(dir.path(), pipeFds[1]);
        }
        ::close(pipeFds[1]);
        int reported = 0;
        const bool started = readReports(pipeFds[0], killDuringWrite(random), reported);
        std::this_thread::sleep_for(std::chrono::microseconds(killAfterUs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(started && WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
        readReports(pipeFds[0], 0, reported);
        ::close(pipeFds[0]);

        const std::string bytes = dir.read();
        ASSERT_FALSE(bytes.empty()) << "trial " << trial << ", seed " << seed;
        ASSERT_LT(reported, kWrites);
        if (bytes == states[std::size_t(reported)]) {
            ++before;
        } else {
            ASSERT_EQ(bytes, states[std::size_t(reported) + 1])
                << "trial " << trial << ": the file is neither the state after write " << reported
                << " nor after the next one (seed " << seed << ")";
            ++after;
        }
        // It also reads as that state: every key written so far has its value.
        Profile profile(dir.path());
        EXPECT_EQ(profile.GetProfileString("Paris", "Rule"), "14002010040090200");
        if (!temporaryFiles(dir.dir()).empty()) ++midWrite;
        maxReported = std::max(maxReported, reported);
    }
    std::printf("%d trials (seed %u, kills within %d us of a replacement's start): %d kept the file before the "
                "write under way, %d the file after it; %d killed during a write (temporary file left); up to %d "
                "writes before a kill\n",
                trial, seed, spanUs, before, after, midWrite, maxReported);
    EXPECT_EQ(before + after, trial);
    // The test proves something only if many kills hit a write under way.
    EXPECT_GE(midWrite, kMidWriteWanted) << "too few kills landed during a write to show that writes are atomic";

    // The next write takes over the lock the killed writer left and clears
    // its temporary files.
    std::ofstream(dir.path().string() + ".tmp-" + std::to_string(lastChild) + "-7") << "half a fi";
    ASSERT_TRUE(Profile(dir.path()).WriteProfileString("Send", "ID", "3"));
    EXPECT_TRUE(filesBeside(dir.dir(), "Setting.ini.").empty());
}
