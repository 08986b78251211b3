// upkeep and history on the command line, in-process on a pinned clock with a
// scripted device: what upkeep takes, when it sends, its summary and exit
// status; what history shows; the journal's priorities on standard error.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "cli.h"
#include "cli_run.h"
#include "device_fakes.h"
#include "fixed_clock.h"
#include "history_file.h"
#include "journal_stream.h"
#include "pinned_clock.h"
#include "temp_settings.h"

using namespace quorlane;
using namespace std::chrono;
using test::CliRun;
using test::FakePort;

namespace {

// Paris follows its rule and has only 2007 stored: upkeep fills the rest.
const std::string kParis =
    "[City]\nName=Paris,Rome\nDisplay=Paris\n"
    "[Paris]\nAttr=+010010100\nRule=14002010040090200\n2007=0325010010280200\n"
    "[Rome]\nAttr=+010000000\n"
    "[Send]\nID=1\n";

// Each run gets its own port onto the one scripted device.
class PortOnto final : public SerialPort {
public:
    // Every method forwards to the one FakePort held by reference. The Rig's factory makes a new
    // PortOnto for each run, so each run owns its own port object. What the device records
    // (written, opens, openedDevice, script, failOpen) carries over from one run to the next.
    explicit PortOnto(FakePort& device) : m_device(device) {}
    void open(const std::string& device, const LineSettings& settings) override { m_device.open(device, settings); }
    void close() override { m_device.close(); }
    bool isOpen() const override { return m_device.isOpen(); }
    void discardOutput() override { m_device.discardOutput(); }
    void writeAll(std::string_view bytes) override { m_device.writeAll(bytes); }
    std::size_t bytesToWrite() override { return m_device.bytesToWrite(); }
    std::size_t bytesAvailable() override { return m_device.bytesAvailable(); }
    std::string readAll() override { return m_device.readAll(); }

private:
    // The wrapper holds a reference, so the device must outlive the port. This holds because the
    // Rig owns the device and builds every port inside its own cli().
    FakePort& m_device;
};

// Each test uses one Rig for all its runs: one settings directory, a pinned clock, one scripted
// device, a virtual waiter and a journal flag. A test changes these fields between cli() calls to
// spoil or restore the next run.
struct Rig {
    explicit Rig(const std::string& settings) : dir(settings) {}
    test::TempSettings dir;
    // The expected summaries below ("15 Mar 2007 14:05", "14:05:09 UTC") assume the time this
    // clock starts at.
    FixedClock clock = test::march2007Clock();
    FakePort device;
    test::VirtualWaiter waiter;
    // When this is true, runCli is told that standard error is the journal. The Journal tests show
    // that this makes warning lines start with <4> and error lines with <3>.
    bool journal = false;

    // Each run is given this path as its history file, and the history tests read it back directly
    // with HistoryFile. The file sits under the settings directory, so each Rig starts with no
    // history.
    std::filesystem::path history() const { return dir.dir() / "state" / "quorlane" / "history.jsonl"; }

    // Each call makes fresh output streams, so run.out and run.err hold only this run's text. The
    // clock, device, waiter and history file are shared with earlier runs.
    CliRun cli(std::vector<std::string> args) {
        std::ostringstream out, err;
        CliEnv env{out, err, SettingsPlaces{dir.dir(), dir.path()}, clock,
                   [this] { return std::make_unique<PortOnto>(device); }, waiter};
        env.historyFile = history();
        env.stderrIsJournal = journal;
        CliRun run;
        run.status = runCli(args, env);
        run.out = out.str();
        run.err = err.str();
        return run;
    }
    // Sends and syncs the device has seen since the last call.
    std::pair<int, int> seen() {
        // A Send is counted by its message starting "<ID01><Z*>", and a Sync by one starting "<T".
        // rfind(prefix, 0) matches only at position 0, so it is a prefix test. The tests expect
        // one such Send match per Send, although a Send writes 11 or 21 messages.
        std::pair<int, int> counts{0, 0};
        for (std::size_t i = m_seen; i < device.written.size(); ++i) {
            if (device.written[i].rfind("<ID01><Z*>", 0) == 0) ++counts.first;
            if (device.written[i].rfind("<T", 0) == 0) ++counts.second;
        }
        // Moving the mark to the end makes the next call count only newer messages. If a test
        // skips a call, two runs are summed into the next count.
        m_seen = device.written.size();
        return counts;
    }

private:
    std::size_t m_seen = 0;
};

// Returns the last line that isn't empty, without its newline; trailing newlines are ignored. For
// "a\nb\n\n": end is 2 (the 'b'), start = rfind('\n', 2) = 1, and substr(2, 1) gives "b". Text
// that is empty or only newlines gives "".
std::string lastLine(const std::string& text) {
    const std::size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return {};
    const std::size_t start = text.rfind('\n', end);
    // If no newline comes before end, the line starts at 0; otherwise it starts just after that
    // newline.
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

}  // namespace

// An upkeep sends only when something calls for it. The first run fills the years and sends, and
// the second only syncs. Then a changed Display list, a new year and another port each force a
// Send, and each gives its own reason in the summary.
TEST(Upkeep, TakesAndSendsThenOnlySyncsUntilSomethingChanges) {
    Rig rig(kParis);
    CliRun first = rig.cli({"upkeep"});
    EXPECT_EQ(first.status, kExitOk) << first.err;
    // (1, 1) means one Send and one Sync reached the device.
    EXPECT_EQ(rig.seen(), std::make_pair(1, 1));
    // Finding "2016=" in the settings file shows the years up to 2016 were written there from
    // Paris's Rule. The History test below shows the same window as "2007 to 2016".
    EXPECT_TRUE(has(rig.dir.read(), "2016=")) << "the rule's years were taken";
    EXPECT_EQ(lastLine(first.out),
              "upkeep: took the dates of 1 city; sent, 11 of 11 acknowledged (never loaded from here); Time set 14:05:09 UTC");

    // Nothing changed, so only the Sync message goes out, and the summary quotes the stored last
    // Send.
    CliRun second = rig.cli({"upkeep"});
    EXPECT_EQ(second.status, kExitOk) << second.err;
    EXPECT_EQ(rig.seen(), std::make_pair(0, 1));
    EXPECT_EQ(lastLine(second.out),
              "upkeep: nothing to take; no Send needed (Loaded 15 Mar 2007 14:05 UTC, 11 of 11 acknowledged); "
              "Time set 14:05:09 UTC");

    // Another city on the clock: its messages differ from the last Send's.
    std::string changed = rig.dir.read();
    // "Display=Paris" is 13 characters long, so exactly that text becomes "Display=Paris,Rome".
    // Rome is now on the clock too, and the count rises to 21.
    changed.replace(changed.find("Display=Paris"), 13, "Display=Paris,Rome");
    rig.dir.write(changed);
    // --no-sync leaves out the Sync, so the expected count is (1, 0).
    CliRun third = rig.cli({"upkeep", "--no-sync"});
    EXPECT_EQ(third.status, kExitOk) << third.err;
    EXPECT_EQ(rig.seen(), std::make_pair(1, 0));
    EXPECT_TRUE(has(lastLine(third.out), "sent, 21 of 21 acknowledged (the dates or the Display list changed since)"));
    EXPECT_TRUE(has(lastLine(third.out), "no Sync (--no-sync)"));

    // A new year: the ten years begin a year later.
    rig.clock.set(sys_days{2008y / January / 2} + 10h);
    CliRun newYear = rig.cli({"upkeep", "--no-sync"});
    EXPECT_EQ(rig.seen(), std::make_pair(1, 0));
    EXPECT_TRUE(has(lastLine(newYear.out), "(a new year)")) << newYear.out;

    // Another port is another clock.
    CliRun elsewhere = rig.cli({"--device", "/dev/ttyUSB7", "upkeep", "--no-sync"});
    EXPECT_EQ(rig.seen(), std::make_pair(1, 0));
    EXPECT_EQ(rig.device.openedDevice, "/dev/ttyUSB7");
    EXPECT_TRUE(has(lastLine(elsewhere.out), "(never loaded from here)"));
}

// Each case spoils one upkeep and checks its exit status and last error line. It then restores the
// rig and checks that the next upkeep sends again, giving a reason that matches how the spoilt run
// ended.
TEST(Upkeep, ASendThatDidNotFinishIsSentAgainNextTime) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> spoil;
        int status;
        std::string said;
    };
    const Case cases[] = {
        {"cancelled", [](Rig& r) { r.waiter.onWait = [&r](int) { if (r.device.written.size() == 4) r.waiter.requestCancel(); }; },
         kExitInterrupted, "Send cancelled, 4 of 11 acknowledged"},
        {"not acknowledged", [](Rig& r) { r.device.script = FakePort::ignoring({3}); }, kExitNotAcknowledged,
         "Send not acknowledged, 10 of 11 acknowledged (never loaded from here)"},
        {"port failed", [](Rig& r) { r.device.failOpen = true; }, kExitPort, "Send failed: "},
    };
    for (const Case& c : cases) {
        // A fresh Rig for each case keeps one case's history and device messages out of the next
        // case.
        Rig rig(kParis);
        c.spoil(rig);
        const CliRun spoilt = rig.cli({"upkeep"});
        EXPECT_EQ(spoilt.status, c.status) << c.name << ": " << spoilt.err;
        EXPECT_TRUE(has(lastLine(spoilt.err), c.said)) << c.name << ": " << spoilt.err;
        // The last line of standard error starts with "quorlane-cli: upkeep: ", so the summary
        // carries both the program name and the subcommand.
        EXPECT_EQ(lastLine(spoilt.err).rfind("quorlane-cli: upkeep: ", 0), 0u) << c.name;
        // After a cancel or a failed port nothing more is tried; an
        // unacknowledged Send still lets the time be set.
        EXPECT_EQ(rig.seen().second, c.status == kExitNotAcknowledged ? 1 : 0) << c.name;

        rig.waiter.onWait = nullptr;
        rig.device.script = FakePort::acknowledgeAll();
        rig.device.failOpen = false;
        // With the hook cleared, every message acknowledged and the port opening again, the retry
        // must succeed.
        const CliRun again = rig.cli({"upkeep"});
        EXPECT_EQ(again.status, kExitOk) << c.name << ": " << again.err;
        EXPECT_EQ(rig.seen(), std::make_pair(1, 1)) << c.name;
        // A port that did not open sent nothing: the clock holds what it held before.
        const std::string reason = c.status == kExitPort            ? "(never loaded from here)"
                                   : c.status == kExitInterrupted ? "(the last Send was cancelled)"
                                                                   : "(the last Send failed)";
        EXPECT_TRUE(has(lastLine(again.out), reason)) << c.name << ": " << again.out;
    }
}

TEST(Upkeep, ACityOnlyTheOperatorCanMendIsNamedAndTheRestIsDone) {
    // Oslo applies DST but has neither a zone nor a rule to fill its years from.
    std::string settings = kParis + "[Oslo]\nAttr=+010010100\nRule=04002010040090200\n";
    // "Name=Paris,Rome" is 15 characters long, so Oslo joins the city names. Display still lists
    // only Paris, so the Send stays at 11 messages.
    settings.replace(settings.find("Name=Paris,Rome"), 15, "Name=Paris,Rome,Oslo");
    Rig rig(settings);
    const CliRun run = rig.cli({"upkeep"});
    // kExitAttention means the rest of the work was done. The expected count confirms a Send and a
    // Sync both went out, and the summary goes to standard error with a "warning: " prefix.
    EXPECT_EQ(run.status, kExitAttention) << run.err;
    EXPECT_EQ(rig.seen(), std::make_pair(1, 1));
    const std::string summary = lastLine(run.err);
    EXPECT_EQ(summary.rfind("warning: upkeep: took the dates of 1 city; sent, 11 of 11 acknowledged", 0), 0u) << summary;
    EXPECT_TRUE(has(summary, "; needs attention: Oslo (see 'quorlane-cli check')")) << summary;
}

TEST(Upkeep, RequireSyncedSendsNothingFromAClockThatIsNotSynchronised) {
    Rig rig(kParis);
    // The host clock is reported as unsynchronised, with a maximum error of 16 s.
    rig.clock.setHostClockState({HostClockState::Sync::Unsynchronised, 16s});
    const CliRun run = rig.cli({"upkeep", "--require-synced"});
    // With --require-synced, the run ends before the port is ever opened: opens is 0 and nothing
    // is written.
    EXPECT_EQ(run.status, kExitHostClock);
    EXPECT_TRUE(rig.device.written.empty());
    EXPECT_EQ(rig.device.opens, 0);
    EXPECT_TRUE(has(lastLine(run.err), "nothing sent to the clock")) << run.err;
    // Without it the clock is warned about and the work is done.
    const CliRun warned = rig.cli({"upkeep"});
    EXPECT_EQ(warned.status, kExitOk);
    EXPECT_TRUE(has(warned.err, "warning: the host clock is not synchronised"));
    EXPECT_EQ(rig.seen(), std::make_pair(1, 1));
}

TEST(Upkeep, LeavesItsOwnRecordBesideTheSendAndSync) {
    Rig rig(kParis);
    ASSERT_EQ(rig.cli({"upkeep"}).status, kExitOk);
    const HistoryRead read = HistoryFile(rig.history()).read();
    // ASSERT stops the test here if the count is wrong, so the indexes below stay within range.
    // One upkeep leaves four records in order: the Send's Started record, the Send's end, the
    // Sync, and the Upkeep's own record.
    ASSERT_EQ(read.records.size(), 4u);
    EXPECT_EQ(read.records[0].command, RecordCommand::Send);
    EXPECT_EQ(read.records[0].outcome, RecordOutcome::Started);
    EXPECT_EQ(read.records[1].command, RecordCommand::Send);
    EXPECT_EQ(read.records[2].command, RecordCommand::Sync);
    const HistoryRecord& upkeep = read.records[3];
    EXPECT_EQ(upkeep.command, RecordCommand::Upkeep);
    EXPECT_EQ(upkeep.origin, "command line");
    EXPECT_EQ(upkeep.outcome, RecordOutcome::Acknowledged);
    EXPECT_EQ(upkeep.acknowledged, 11);
    // The Upkeep record copies the digest of the finished Send and the time set by the Sync, so it
    // can be read on its own.
    EXPECT_EQ(upkeep.digest, read.records[1].digest);
    EXPECT_EQ(upkeep.timeSet, read.records[2].timeSet);
    EXPECT_EQ(upkeep.why.rfind("took the dates of 1 city; sent", 0), 0u) << upkeep.why;
}

// By default, history shows only the records of the current settings file, newest last. -n keeps
// the last n, --json prints one record per line, and --all adds other files. Three commands give
// three lines here, so the Send's Started record has no line of its own.
TEST(History, ShowsThisSettingsFilesRecordsNewestLast) {
    Rig rig(kParis);
    ASSERT_EQ(rig.cli({"send"}).status, kExitOk);
    // The index is counted from the messages already written, so the unanswered one is the third
    // message of the next send. The trailing comment names it as Paris 2008.
    rig.device.script = FakePort::ignoring({rig.device.written.size() + 2});  // Paris 2008
    ASSERT_EQ(rig.cli({"send"}).status, kExitNotAcknowledged);
    ASSERT_EQ(rig.cli({"sync"}).status, kExitOk);
    // Another settings file's record, in the same history.
    test::TempSettings other(kParis);
    // Another settings file is used, but the Rig passes the same history file. Its record
    // therefore lands beside the others and is shown only with --all.
    ASSERT_EQ(rig.cli({"--settings", other.path().string(), "sync"}).status, kExitOk);

    const CliRun all = rig.cli({"history"});
    ASSERT_EQ(all.status, kExitOk) << all.err;
    std::istringstream lines(all.out);
    std::vector<std::string> shown;
    for (std::string line; std::getline(lines, line);) shown.push_back(line);
    ASSERT_EQ(shown.size(), 3u) << all.out;
    EXPECT_EQ(shown[0], "2007-03-15 14:05:09 UTC\tsend\tacknowledged\t11 of 11 acknowledged, 2007 to 2016; /dev/ttyS0, device 1");
    EXPECT_EQ(shown[1], "2007-03-15 14:05:09 UTC\tsend\tfailed\t10 of 11 acknowledged, 2007 to 2016; "
                        "Send Paris Year 2008 not acknowledged; /dev/ttyS0, device 1");
    EXPECT_EQ(shown[2], "2007-03-15 14:05:09 UTC\tsync\tsent\tset to 14:05:09 UTC; /dev/ttyS0, device 1");

    EXPECT_EQ(rig.cli({"history", "-n", "1"}).out, shown[2] + "\n");
    const CliRun json = rig.cli({"history", "-n", "2", "--json"});
    std::istringstream jsonLines(json.out);
    int parsed = 0;
    // The loop's increment counts lines, and every line must parse back with fromJsonLine. Two
    // lines means -n 2 kept two records.
    for (std::string line; std::getline(jsonLines, line); ++parsed) ASSERT_TRUE(fromJsonLine(line)) << line;
    EXPECT_EQ(parsed, 2);
    const CliRun everyFile = rig.cli({"history", "--all", "-n", "0"});
    // With --all, -n 0 cuts nothing: four lines, three for this file and one for the other.
    EXPECT_EQ(std::count(everyFile.out.begin(), everyFile.out.end(), '\n'), 4);
    // The other file appears under its weakly_canonical path, followed by a tab and the command.
    EXPECT_TRUE(has(everyFile.out, std::filesystem::weakly_canonical(other.path()).string() + "\tsync\tsent"));

    // A count that isn't a number is a usage error.
    EXPECT_EQ(rig.cli({"history", "-n", "some"}).status, kExitUsage);
}

// An empty history prints nothing on standard output and still exits kExitOk. A torn last line is
// skipped with a warning, and the good record before it is still shown.
TEST(History, SaysWhenNothingIsRecordedAndSkipsWhatIsNotARecord) {
    Rig rig(kParis);
    const CliRun none = rig.cli({"history"});
    EXPECT_EQ(none.status, kExitOk);
    EXPECT_EQ(none.out, "");
    EXPECT_TRUE(has(none.err, "No device command is recorded in " + rig.history().string())) << none.err;

    ASSERT_EQ(rig.cli({"sync"}).status, kExitOk);
    // The temporary stream appends half a record with no newline and closes at the end of the
    // statement, before the next run reads the file.
    std::ofstream(rig.history(), std::ios::app) << "{\"time\":\"2007-03-15T14:0";
    const CliRun torn = rig.cli({"history"});
    EXPECT_EQ(torn.status, kExitOk);
    EXPECT_EQ(std::count(torn.out.begin(), torn.out.end(), '\n'), 1);
    EXPECT_TRUE(has(torn.err, "warning: 1 line of " + rig.history().string() + " is not a record and was skipped"));
}

// With the journal flag set, each warning line starts with <4> and each error line with <3>.
// Progress lines stay unprefixed. Without the flag, standard error has no '<' at all.
TEST(Journal, WarningsAndErrorsCarryItsPriorities) {
    Rig rig(kParis);
    rig.journal = true;
    rig.clock.setHostClockState({HostClockState::Sync::Unsynchronised, 16s});
    const CliRun run = rig.cli({"sync", "--require-synced"});
    EXPECT_EQ(run.status, kExitHostClock);
    // Both lines must appear, in this order: the warning, then the error that ends the run.
    EXPECT_EQ(run.err, "<4>warning: the host clock is not synchronised (maximum error 16 s)\n"
                       "<3>quorlane-cli: the host clock is not synchronised; --require-synced sends nothing.\n");
    // Progress stays as it is; every warning is marked.
    rig.clock.setHostClockState({});
    const CliRun send = rig.cli({"send"});
    // The progress line "Clear Memory" is unprefixed; it may come first or after a newline.
    EXPECT_TRUE(has(send.err, "\nClear Memory\n") || send.err.rfind("Clear Memory\n", 0) == 0) << send.err;
    EXPECT_TRUE(has(send.err, "<4>warning: ")) << send.err;  // Paris's years run out
    // No warning line may be left without its <4> prefix.
    EXPECT_FALSE(has(send.err, "\nwarning: ") || send.err.rfind("warning: ", 0) == 0) << send.err;
    EXPECT_FALSE(has(send.err, "<3>")) << send.err;
    // Not in the journal: no prefixes.
    rig.journal = false;
    rig.clock.setHostClockState({HostClockState::Sync::Unsynchronised, 16s});
    EXPECT_EQ(rig.cli({"sync", "--require-synced"}).err.find('<'), std::string::npos);
}

// The journal stream is given as "device:inode". It matches only when both numbers equal those
// from fstat of the stream's file descriptor. Another inode, an empty text, garbage, trailing text
// and the inode alone are all rejected.
TEST(Journal, StandardErrorIsTheJournalOnlyWhenItsDeviceAndInodeMatch) {
    test::TempSettings dir;
    // A real file is opened so that fstat returns a real device and inode to compare against.
    const int fd = ::open((dir.dir() / "stream").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    const std::string matching = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    EXPECT_TRUE(isJournalStream(matching, fd));
    for (const std::string& other : {std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino + 1), std::string(""),
                                     std::string("garbage"), matching + "x", std::to_string(st.st_ino)})
        EXPECT_FALSE(isJournalStream(other, fd)) << other;
    ::close(fd);
    // The priority comes from how a line starts: "quorlane-cli: " gives <3>, "warning: " gives
    // <4>, and anything else gives no prefix. A leading clock name such as "studio: " or "hall,
    // studio: " is looked past first.
    const std::pair<const char*, const char*> lines[] = {
        {"quorlane-cli: no such city\n", "<3>"},
        {"warning: the host clock\n", "<4>"},
        {"Send Paris Year 2026 --- ACK\n", ""},
        // One of several clocks: its name comes first.
        {"studio: quorlane-cli: no such city\n", "<3>"},
        {"hall, studio: warning: studio names the speed 9600\n", "<4>"},
        {"studio: Send Paris Year 2026 --- ACK\n", ""},
        {"studio: upkeep: took the dates of 1 city\n", ""},
    };
    for (const auto& [line, priority] : lines) EXPECT_EQ(std::string(journalPriorityPrefix(line)), priority) << line;
}
