// upkeep as a timer runs it: the real quorlane-cli against the clock emulator
// on a pseudo-terminal, with a time-zone database made for the test (zic into
// the folder TZDIR names) whose rule changes between runs; a Send cut short
// by a signal; two programs writing the history at once.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>

#include "cli.h"
#include "cli_program.h"
#include "cli_run.h"
#include "device_emulator.h"
#include "history_file.h"
#include "history_record.h"
#include "temp_settings.h"
#include "unprivileged.h"

using namespace quorlane;
using test::CliRun;

namespace {

// A folder for one test: the settings file, the history, a time-zone database.
struct Place {
    explicit Place(const std::string& settings) : dir(settings) {}
    test::TempSettings dir;
    std::filesystem::path tzdir() const { return dir.dir() / "zoneinfo"; }
    std::filesystem::path state() const { return dir.dir() / "state"; }
    std::filesystem::path history() const { return state() / "quorlane" / "history.jsonl"; }

    // The environment the program runs in: the test's history and database.
    std::vector<std::string> environment() const {
        return {"XDG_STATE_HOME=" + state().string(), "TZDIR=" + tzdir().string(), "STATE_DIRECTORY"};
    }

    // Runs quorlane-cli with `args` to its end.
    CliRun run(std::vector<std::string> args) const { return finish(start(std::move(args))); }

    pid_t start(std::vector<std::string> args, const std::string& name = "run") const {
        args.insert(args.begin(), {QUORLANE_CLI_PATH, "--settings", dir.path().string()});
        return test::startProgram(std::move(args), dir.dir() / name, environment());
    }

    CliRun finish(pid_t pid, const std::string& name = "run") const { return test::finishProgram(pid, dir.dir() / name); }

    // Compiles a zone whose DST starts as `start` says ("Mar lastSun") into
    // the test's database, as release `version`.
    void compileZone(const std::string& start, const std::string& version) const {
        std::filesystem::create_directories(tzdir());
        const std::filesystem::path source = dir.dir() / "shifting.zi";
        std::ofstream(source) << "# version " << version << "\n"
                              << "Rule\tShift\t2000\tmax\t-\t" << start << "\t2:00\t1:00\tS\n"
                              << "Rule\tShift\t2000\tmax\t-\tOct\tlastSun\t3:00\t0\t-\n"
                              << "Zone\tTest/Shifting\t1:00\tShift\tCE%sT\n";
        const std::string command = "zic -d '" + tzdir().string() + "' '" + source.string() + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::filesystem::copy_file(source, tzdir() / "tzdata.zi", std::filesystem::copy_options::overwrite_existing);
    }
};

std::string lastLine(const std::string& text) {
    std::istringstream lines(text);
    std::string line, last;
    while (std::getline(lines, line))
        if (!line.empty()) last = line;
    return last;
}

std::size_t countStarting(const std::vector<std::string>& messages, std::size_t from, const std::string& head) {
    std::size_t n = 0;
    for (std::size_t i = from; i < messages.size(); ++i) n += messages[i].rfind(head, 0) == 0;
    return n;
}

}  // namespace

TEST(UpkeepProgram, SendsWhenTheZonesRuleChangesAndOnlySyncsOtherwise) {
    PtyDevice device;
    Place place("[City]\nName=Studio\nDisplay=Studio\n[Studio]\nAttr=+010000000\n[Send]\nID=1\n[Ports]\nCOM1=" +
                device.path() + "\n");
    place.compileZone("Mar\tlastSun", "2099a");
    const CliRun zone = place.run({"zone", "Studio", "Test/Shifting"});
    ASSERT_EQ(zone.status, kExitOk) << "the zone is read from the database TZDIR names: " << zone.err;

    // The rule changes (an urgent tzdata update): the first run takes and sends.
    place.compileZone("Apr\tSun>=1", "2099b");
    const CliRun first = place.run({"upkeep"});
    ASSERT_EQ(first.status, kExitOk) << first.out << first.err;
    EXPECT_EQ(lastLine(first.out).rfind("upkeep: took the dates of 1 city; sent, 11 of 11 acknowledged "
                                        "(never loaded from here); Time set ", 0),
              0u)
        << first.out;
    std::vector<std::string> received = device.messages();
    EXPECT_EQ(countStarting(received, 0, "<ID01><Z*>"), 1u);
    EXPECT_EQ(countStarting(received, 0, "<ID01><Z01>"), 10u);
    EXPECT_EQ(countStarting(received, 0, "<T"), 1u);
    std::size_t seen = received.size();

    // Nothing changed: only the time is set.
    const CliRun second = place.run({"upkeep"});
    ASSERT_EQ(second.status, kExitOk) << second.out << second.err;
    EXPECT_EQ(lastLine(second.out).rfind("upkeep: nothing to take; no Send needed (Loaded ", 0), 0u) << second.out;
    received = device.messages();
    EXPECT_EQ(received.size(), seen + 1);
    EXPECT_EQ(countStarting(received, seen, "<T"), 1u);
    seen = received.size();

    // The rule changes back: taken and sent again.
    place.compileZone("Mar\tlastSun", "2099c");
    const CliRun third = place.run({"upkeep", "--no-sync"});
    ASSERT_EQ(third.status, kExitOk) << third.out << third.err;
    EXPECT_EQ(lastLine(third.out), "upkeep: took the dates of 1 city; sent, 11 of 11 acknowledged (the dates or the "
                                   "Display list changed since); no Sync (--no-sync)");
    received = device.messages();
    EXPECT_EQ(received.size(), seen + 11);
    EXPECT_EQ(countStarting(received, seen, "<T"), 0u);

    // The history says which database each Send was made from.
    const HistoryRead history = HistoryFile(place.history()).read();
    EXPECT_EQ(history.skipped, 0);
    std::vector<std::string> sends;
    for (const HistoryRecord& r : history.records)
        if (r.command == RecordCommand::Send && r.outcome != RecordOutcome::Started) sends.push_back(r.tzdata);
    EXPECT_EQ(sends, (std::vector<std::string>{"2099b", "2099c"}));
    EXPECT_EQ(device.lineDifferences(), std::vector<std::string>{});
}

TEST(UpkeepProgram, ASendCutShortBySignalIsSentAgainByTheNextRun) {
    // A clock that answers each message a little late, so the Send takes a while.
    EmulatorOptions late;
    late.delayMs = 150;
    PtyDevice device(late);
    Place place("[City]\nName=Rome\nDisplay=Rome\n[Rome]\nAttr=+010000000\n[Send]\nID=1\nDelay=1000\n[Ports]\nCOM1=" +
                device.path() + "\n");
    const pid_t pid = place.start({"upkeep"});
    for (int i = 0; i < 1000 && device.messages().size() < 3; ++i) ::usleep(5000);
    ::kill(pid, SIGTERM);
    const CliRun cut = place.finish(pid);
    EXPECT_EQ(cut.status, kExitTerminated) << cut.out << cut.err;
    EXPECT_NE(lastLine(cut.err).find("upkeep: nothing to take; Send cancelled, "), std::string::npos) << cut.err;
    const std::size_t sent = device.messages().size();
    EXPECT_LT(sent, 11u);
    EXPECT_EQ(countStarting(device.messages(), 0, "<T"), 0u);  // no Sync after a cancel

    const CliRun again = place.run({"upkeep", "--no-sync"});
    EXPECT_EQ(again.status, kExitOk) << again.out << again.err;
    EXPECT_EQ(lastLine(again.out), "upkeep: nothing to take; sent, 11 of 11 acknowledged (the last Send was "
                                   "cancelled); no Sync (--no-sync)");
    EXPECT_EQ(device.messages().size(), sent + 11);
}

TEST(UpkeepProgram, ASendKilledPartWayDidNotFinishAndIsSentAgain) {
    EmulatorOptions late;
    late.delayMs = 150;
    PtyDevice device(late);
    Place place("[City]\nName=Rome\nDisplay=Rome\n[Rome]\nAttr=+010000000\n[Send]\nID=1\nDelay=1000\n[Ports]\nCOM1=" +
                device.path() + "\n");
    const CliRun whole = place.run({"send"});
    ASSERT_EQ(whole.status, kExitOk) << whole.err;
    const std::size_t loaded = device.messages().size();
    ASSERT_EQ(loaded, 11u);

    // The same Send again, killed part-way: it can record no end, and the
    // whole Send before it, with the very same messages, must not stand.
    const pid_t pid = place.start({"send"});
    for (int i = 0; i < 1000 && device.messages().size() < loaded + 3; ++i) ::usleep(5000);
    ::kill(pid, SIGKILL);
    const CliRun killed = place.finish(pid);
    EXPECT_EQ(killed.status, -1);  // killed by the signal, no exit of its own
    const std::size_t sent = device.messages().size();
    EXPECT_LT(sent, loaded + 11);

    const CliRun history = place.run({"history"});
    ASSERT_EQ(history.status, kExitOk) << history.err;
    EXPECT_NE(lastLine(history.out).find("\tsend\tdid not finish\t11 messages to send, "), std::string::npos)
        << history.out;
    EXPECT_EQ(std::count(history.out.begin(), history.out.end(), '\n'), 2) << history.out;  // the whole Send, the cut one

    const CliRun again = place.run({"upkeep", "--no-sync"});
    EXPECT_EQ(again.status, kExitOk) << again.out << again.err;
    EXPECT_NE(again.out.find("Sending: The last Send (started "), std::string::npos) << again.out;
    EXPECT_EQ(lastLine(again.out), "upkeep: nothing to take; sent, 11 of 11 acknowledged (the last Send did not "
                                   "finish); no Sync (--no-sync)");
    EXPECT_EQ(device.messages().size(), sent + 11);
    const CliRun after = place.run({"upkeep", "--no-sync"});
    EXPECT_EQ(lastLine(after.out).rfind("upkeep: nothing to take; no Send needed (Loaded ", 0), 0u) << after.out;
}

TEST(UpkeepProgram, TwoProgramsRecordingAtOnceLeaveWholeLines) {
    Place place("[City]\nName=Rome\nDisplay=Rome\n[Rome]\nAttr=+010000000\n");
    // Each run of either program fails to open its port at once and records so.
    constexpr int kRuns = 25;
    const std::string script = "for i in $(seq " + std::to_string(kRuns) + "); do '" + QUORLANE_CLI_PATH +
                               "' --settings '" + place.dir.path().string() +
                               "' --device /dev/quorlane-no-such-port sync >/dev/null 2>&1; done";
    std::vector<pid_t> programs;
    for (int p = 0; p < 2; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            test::applyEnvironment(place.environment());
            ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        programs.push_back(pid);
    }
    for (pid_t pid : programs) ::waitpid(pid, nullptr, 0);
    const HistoryRead read = HistoryFile(place.history()).read();
    EXPECT_EQ(read.skipped, 0);
    EXPECT_EQ(read.records.size(), std::size_t(2 * kRuns));
    for (const HistoryRecord& r : read.records) {
        EXPECT_EQ(r.command, RecordCommand::Sync);
        EXPECT_EQ(r.outcome, RecordOutcome::Failed);
        EXPECT_TRUE(r.nothingSent);
        EXPECT_EQ(r.clock.port, "/dev/quorlane-no-such-port");
    }
    const std::string bytes = test::readFile(place.history());
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 2 * kRuns);
}

TEST(SyncProgram, RecordsWhetherItsLastWaitAndWriteRanInRealTime) {
    PtyDevice device;
    Place place("[Ports]\nCOM1=" + device.path() + "\n");
    const CliRun run = place.run({"sync"});
    ASSERT_EQ(run.status, kExitOk) << run.out << run.err;
    std::ifstream in(place.history());
    std::string line, last;
    while (std::getline(in, line)) last = line;
    const std::optional<HistoryRecord> record = fromJsonLine(last);
    ASSERT_TRUE(record) << last;
    ASSERT_TRUE(record->realTime && record->memoryLocked) << last;
    EXPECT_EQ(record->realTimeWhy.empty(), *record->realTime && *record->memoryLocked) << last;
    if (test::runningAsRoot()) {
        EXPECT_TRUE(*record->realTime) << last;
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_TRUE(*record->memoryLocked) << last;
#endif
    }
}
