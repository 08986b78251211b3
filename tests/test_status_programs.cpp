// status as monitoring runs it: the real quorlane-cli against the clock
// emulator on a pseudo-terminal. OK after a Send and a Sync (on a host whose
// clock is not synchronised, that alone is the warning), CRITICAL after a
// change and after a Send killed half-way, WARNING without a Sync.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "cli_program.h"
#include "cli_run.h"
#include "device_emulator.h"
#include "temp_settings.h"

using namespace quorlane;
using test::CliRun;

namespace {

struct Place {
    explicit Place(const std::string& settings) : dir(settings) {}
    test::TempSettings dir;

    std::vector<std::string> environment() const {
        return {"XDG_STATE_HOME=" + (dir.dir() / "state").string(), "STATE_DIRECTORY"};
    }
    pid_t start(std::vector<std::string> args) const {
        args.insert(args.begin(), {QUORLANE_CLI_PATH, "--settings", dir.path().string()});
        return test::startProgram(std::move(args), dir.dir() / "run", environment());
    }
    CliRun run(std::vector<std::string> args) const { return test::finishProgram(start(std::move(args)), dir.dir() / "run"); }
};

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The plugin's state and summary, without the performance data.
std::string verdict(const CliRun& run) {
    const std::string line = firstLine(run.out);
    return std::to_string(run.status) + " " + line.substr(0, line.find(" | "));
}

// What an OK clock reads on this host: a host clock that is not synchronised is a warning of its own.
bool okHere(const CliRun& run) {
    return verdict(run).rfind("0 QUORLANE OK - 1 clock loaded, synced ", 0) == 0 ||
           verdict(run) == "1 QUORLANE WARNING - Setting: the host clock is not synchronised";
}

}  // namespace

TEST(StatusProgram, FollowsTheEmulatedClock) {
    PtyDevice device;
    Place place("[City]\nName=Rome,Paris\nDisplay=Rome\n[Rome]\nAttr=+010000000\n[Paris]\nAttr=+010000000\n"
                "[Send]\nID=1\n[Ports]\nCOM1=" + device.path() + "\n");

    ASSERT_EQ(place.run({"send"}).status, 0);
    const CliRun unsynced = place.run({"status"});
    EXPECT_EQ(unsynced.status, 1) << unsynced.out;
    EXPECT_EQ(verdict(unsynced).rfind("1 QUORLANE WARNING - Setting: never synced", 0), 0u) << unsynced.out;

    ASSERT_EQ(place.run({"sync"}).status, 0);
    const CliRun fine = place.run({"status"});
    EXPECT_TRUE(okHere(fine)) << fine.out << fine.err;

    std::string changed = place.dir.read();
    changed.replace(changed.find("Display=Rome"), 12, "Display=Rome,Paris");
    place.dir.write(changed);
    const CliRun critical = place.run({"status"});
    EXPECT_EQ(verdict(critical).rfind("2 QUORLANE CRITICAL - Setting: the dates or the Display list changed since", 0), 0u)
        << critical.out;
}

TEST(StatusProgram, ASendKilledHalfWayIsCritical) {
    EmulatorOptions late;
    late.delayMs = 150;
    PtyDevice device(late);
    Place place("[City]\nName=Rome\nDisplay=Rome\n[Rome]\nAttr=+010000000\n[Send]\nID=1\nDelay=1000\n[Ports]\nCOM1=" +
                device.path() + "\n");
    const pid_t pid = place.start({"send"});
    for (int i = 0; i < 1000 && device.messages().size() < 3; ++i) ::usleep(5000);
    ::kill(pid, SIGTERM);
    test::finishProgram(pid, place.dir.dir() / "run");

    const CliRun run = place.run({"status"});
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_EQ(verdict(run).rfind("2 QUORLANE CRITICAL - Setting: the last Send ", 0), 0u) << run.out;
}
