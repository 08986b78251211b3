// The command line end to end: the real quorlane-cli against the clock
// emulator on a pseudo-terminal, plus the in-process commands on a pinned clock.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <sstream>

#include "cli_in_process.h"
#include "cli.h"
#include "cli_program.h"
#include "fixed_clock.h"
#include "device_emulator.h"
#include "link_durations.h"
#include "messages.h"
#include "port.h"
#include "temp_settings.h"
#include "waiter.h"

using namespace quorlane;
using namespace std::chrono;

namespace {

// Two cities whose Name order (Paris, Rome) differs from their Display order (Rome, Paris), and
// only Paris has a Rule and a 2007 line. [Send] is the last section, so text appended to
// kTwoCities lands in it. Tests compare the settings file against this exact text to show that a
// run stored nothing.
const std::string kTwoCities =
    "[City]\nName=Paris,Rome\nDisplay=Rome,Paris\n"
    "[Paris]\nAttr=+010010100\nRule=14002010040090200\n2007=0325010010280200\n"
    "[Rome]\nAttr=+010000000\n"
    "[Send]\nDelay=1000\nCharDelay=20\n";

using test::CliRun;

// Runs the real program with `args` (already quoted where needed).
CliRun runProgram(const test::TempSettings& dir, const std::string& args) {
    // The shell redirects the program's output into these files in the test's folder, and they are
    // read back once std::system has returned.
    std::string out = (dir.dir() / "out.txt").string(), err = (dir.dir() / "err.txt").string();
    // The settings path and the output paths are single-quoted, but `args` goes into the shell
    // line as it stands, so callers quote their own words. Reading stdin from /dev/null keeps the
    // program off the terminal.
    std::string command = std::string(QUORLANE_CLI_PATH) + " --settings '" + dir.path().string() + "' " + args +
                          " >'" + out + "' 2>'" + err + "' </dev/null";
    CliRun run;
    int raw = std::system(command.c_str());
    // std::system gives a raw wait status. A normal exit yields its code, while death by a signal
    // becomes -1, which no exit code can be.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = test::readFile(out);
    run.err = test::readFile(err);
    return run;
}

// Starts the real program with `args` (one word each) in the background,
// its output going to files in the test's folder.
pid_t startProgram(const test::TempSettings& dir, std::vector<std::string> args) {
    // The program path and --settings go in front as separate words, so no shell quoting is
    // involved, unlike runProgram.
    args.insert(args.begin(), {QUORLANE_CLI_PATH, "--settings", dir.path().string()});
    return test::startProgram(std::move(args), dir.dir() / "run");
}

// Collects the result of a program started by startProgram, from the same "run" folder it writes
// to.
CliRun finishProgram(const test::TempSettings& dir, pid_t pid) { return test::finishProgram(pid, dir.dir() / "run"); }

}  // namespace

TEST(Cli, MessagesAreWhatTheBuildersMake) {
    test::TempSettings dir(kTwoCities);
    CliRun run = test::runCliInProcess(dir, {"messages"});
    ASSERT_EQ(run.status, kExitOk) << run.err;

    // The expected output is the clear-memory message, then ten years (2007 to 2016) for each city
    // in Display order, with Rome as city 1 and Paris as city 2.
    std::string expected = clearMemoryMessage(0);
    const std::string rome = "+010000000", paris = "+010010100";
    // Rome has no Rule and no year lines, so both trailing parts of each of its messages are
    // empty.
    for (int k = 0; k < 10; ++k) expected += cityYearMessage(0, 1, 2007 + k, rome, "", "");
    // Paris's 2007 message takes its own 2007 line, and the other nine years get one fixed string.
    // Every Paris message carries the 2007 line's value as its last part.
    for (int k = 0; k < 10; ++k)
        expected += cityYearMessage(0, 2, 2007 + k, paris, k == 0 ? "0325010010280200" : "0101000001010000",
                                    "0325010010280200");
    // The command prints one message per '\n' line. Rejoining each line with "\r\n" makes the text
    // equal the builders' output only if each built message ends in "\r\n".
    std::string printed;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) printed += line + "\r\n";
    EXPECT_EQ(printed, expected);
}

// What Send refuses, messages refuses alike: no list of messages that would
// never be sent, and the same reason and exit status as send.
TEST(Cli, MessagesRefusesWhatSendRefuses) {
    // displayOf99 is "Rome" plus 98 ",Rome", which makes 99 names; adding ",Paris" makes 100.
    std::string displayOf99 = "Rome", displayOf100 = "Rome";
    for (int i = 1; i < 99; ++i) displayOf99 += ",Rome";
    displayOf100 = displayOf99 + ",Paris";
    struct Case {
        const char* name;
        std::string settings;
        int status;
        // The number of '\n'-ended lines that messages prints.
        std::size_t lines;
        const char* reason;  // part of the refusal, "" when none
    };
    const std::string cities = "[Paris]\nAttr=+010010100\n[Rome]\nAttr=+010000000\n";
    auto withId = [](const std::string& id) {
        std::string s = kTwoCities;
        // Replaces the 7-character "[Send]\n" header with itself plus an ID line, so the other
        // [Send] keys are kept.
        return s.replace(s.find("[Send]\n"), 7, "[Send]\nID=" + id + "\n");
    };
    // 99 names are accepted and print 1 + 10 × 99 = 991 messages. A 100th name, or an ID outside 0
    // to 99, is refused with nothing printed.
    for (const Case& c : {Case{"99 cities", "[City]\nName=Paris,Rome\nDisplay=" + displayOf99 + "\n" + cities, kExitOk, 991, ""},
                          Case{"100 cities", "[City]\nName=Paris,Rome\nDisplay=" + displayOf100 + "\n" + cities, kExitUsage, 0, "room for 99"},
                          Case{"ID 100", withId("100"), kExitUsage, 0, "accepts 0 to 99"},
                          Case{"ID -1", withId("-1"), kExitUsage, 0, "accepts 0 to 99"}}) {
        test::TempSettings dir(c.settings);
        const CliRun messages = test::runCliInProcess(dir, {"messages"});
        EXPECT_EQ(messages.status, c.status) << c.name;
        EXPECT_EQ(std::size_t(std::count(messages.out.begin(), messages.out.end(), '\n')), c.lines) << c.name;
        // An accepted case has no refusal to compare with send's.
        if (c.status == kExitOk) continue;
        const CliRun send = test::runCliInProcess(dir, {"send"});
        EXPECT_EQ(send.status, kExitUsage) << c.name;
        EXPECT_NE(messages.err.find(c.reason), std::string::npos) << c.name << ": " << messages.err;
        // send's stderr must contain the whole of messages' stderr, so both give the same reason.
        EXPECT_NE(send.err.find(messages.err), std::string::npos) << c.name << ": " << send.err;
    }
}

TEST(Cli, ReadsListsAndTableCaseInsensitively) {
    test::TempSettings dir(kTwoCities);
    // cities prints name, Attr and Rule separated by tabs, in Name order; Rome's missing Rule
    // leaves an empty last field.
    EXPECT_EQ(test::runCliInProcess(dir, {"cities"}).out, "Paris\t+010010100\t14002010040090200\nRome\t+010000000\t\n");
    EXPECT_EQ(test::runCliInProcess(dir, {"display"}).out, "Rome\nParis\n");
    // The city is given in upper case and is still found.
    CliRun table = test::runCliInProcess(dir, {"table", "PARIS"});
    ASSERT_EQ(table.status, kExitOk);
    // The first row is 2007, and ten newlines give one row per year.
    EXPECT_EQ(table.out.substr(0, table.out.find('\n')), " 2007 \tMar 25, 01:00\tOct 28, 02:00");
    EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 10);
}

TEST(Cli, UsageErrorsExitTwo) {
    test::TempSettings dir(kTwoCities);
    // These are refused with a message on stderr: no command, an unknown command, table with no
    // city or an unknown city, a format of 13, and an unknown option.
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {}, {"frobnicate"}, {"table"}, {"table", "Atlantis"}, {"format", "13"}, {"--bogus", "cities"}}) {
        CliRun run = test::runCliInProcess(dir, args);
        EXPECT_EQ(run.status, kExitUsage) << (args.empty() ? "(none)" : args[0]);
        EXPECT_FALSE(run.err.empty());
    }
    test::TempSettings empty;
    // A --settings path to a file that does not exist is a usage error too.
    EXPECT_EQ(test::runCliInProcess(empty, {"--settings", (empty.dir() / "missing.ini").string(), "cities"}).status, kExitUsage);
}

TEST(Cli, HelpShowsTimerExamples) {
    test::TempSettings dir;
    CliRun run = test::runCliInProcess(dir, {"--help"});
    EXPECT_EQ(run.status, kExitOk);
    // The installed units, and cron.
    EXPECT_NE(run.out.find("systemctl enable --now quorlane-upkeep@studio.timer"), std::string::npos);
    EXPECT_NE(run.out.find("quorlane-sync.timer"), std::string::npos);
    EXPECT_NE(run.out.find("* * * *"), std::string::npos);
    // The help names the two statuses that a cancelled run exits with.
    EXPECT_NE(run.out.find("130 or 143"), std::string::npos);
    EXPECT_EQ(test::runCliInProcess(dir, {"help", "send"}).status, kExitOk);
}

TEST(Cli, SendHelpStatesTheBoundsTheLongestDurationAndCancelling) {
    test::TempSettings dir;
    const std::string help = test::runCliInProcess(dir, {"help", "send"}).out;
    for (const char* said : {"0 to 255", "0 to 60000", "0 to 5000", "nearest bound", "at most",
                             "1 + 10 x n messages", "SIGINT", "SIGTERM", "130", "143", "\"Cancelled\""})
        EXPECT_NE(help.find(said), std::string::npos) << said;
    // The help must show the figure that longestSendMs gives for default send settings with 99
    // cities at 9600, formatted by formatDuration, so the text and the computation agree.
    EXPECT_NE(help.find(formatDuration(longestSendMs({}, 99, 9600))), std::string::npos) << help;
}

TEST(CliWithDevice, SendSyncAndFormat) {
    // The emulator serves a pseudo-terminal, and the real program opens its path as the device.
    PtyDevice device;
    test::TempSettings dir(kTwoCities);
    std::string dev = " --device " + device.path();

    CliRun send = runProgram(dir, dev + " send");
    EXPECT_EQ(send.status, kExitOk) << send.err;
    EXPECT_EQ(send.out, "Quorlane Sending Success!\n");
    EXPECT_NE(send.err.find("Send Rome Year"), std::string::npos);
    // 21 is one clear-memory message plus ten for each of the two displayed cities.
    EXPECT_EQ(device.messages().size(), 21u);

    CliRun sync = runProgram(dir, dev + " sync");
    EXPECT_EQ(sync.status, kExitOk) << sync.err;
    EXPECT_EQ(sync.out, "Sync Clock Finished!\n");
    // sync adds exactly one message, the 22nd.
    ASSERT_EQ(device.messages().size(), 22u);
    EXPECT_EQ(device.messages().back().substr(0, 2), "<T");
    // The emulator can tell how far it arrived from the second it names.
    EXPECT_NE(describeArrival(device.messages().back(), device.arrivals().back()).find(" the second it names"),
              std::string::npos);

    CliRun format = runProgram(dir, dev + " format 24");
    EXPECT_EQ(format.status, kExitOk) << format.err;
    EXPECT_EQ(format.out, "Quorlane Setting Success!\n");
    // The format message is the last one sent, and only after it is acknowledged is Format stored
    // in [Display].
    EXPECT_EQ(device.messages().back(), "<ID00><H2>");
    EXPECT_NE(dir.read().find("[Display]\nFormat=1"), std::string::npos);

    // Asking again for the format the file already holds must send nothing. The count stays at 23:
    // the 22 from sync plus the one format message.
    CliRun again = runProgram(dir, dev + " format 24");
    EXPECT_EQ(again.status, kExitOk);
    EXPECT_EQ(device.messages().size(), 23u);  // unchanged: nothing sent
    EXPECT_EQ(device.lineDifferences(), std::vector<std::string>{});  // 9600,N,8,1 without handshaking
}

TEST(CliWithDevice, SilentDeviceExitsOneAndKeepsTheFormat) {
    EmulatorOptions silent;
    silent.silent = true;
    PtyDevice device(silent);
    test::TempSettings dir(kTwoCities);
    CliRun run = runProgram(dir, "--device " + device.path() + " format 24");
    // The silent emulator never answers, so the format is reported unacknowledged and the settings
    // file stays exactly kTwoCities; nothing is stored without an answer.
    EXPECT_EQ(run.status, kExitNotAcknowledged);
    EXPECT_EQ(run.out, "Error occur between sending!\n");
    EXPECT_EQ(dir.read(), kTwoCities);
}

TEST(CliWithDevice, MissingPortExitsThreeNamingTheDevice) {
    test::TempSettings dir(kTwoCities);
    // This device path names no file, so opening the port fails.
    CliRun run = runProgram(dir, "--device /dev/quorlane-no-such-port sync");
    EXPECT_EQ(run.status, kExitPort);
    EXPECT_NE(run.err.find("/dev/quorlane-no-such-port"), std::string::npos);
    // The failure is reported on stderr only, and stdout stays empty.
    EXPECT_EQ(run.out, "");
}

TEST(CliWithDevice, ReadOnlySettingsExitTwoWithFileUnchanged) {
    test::TempSettings dir(kTwoCities);
    // Root ignores permission bits, so the folder is made immutable instead.
    bool root = geteuid() == 0;
    std::string dirArg = "'" + dir.dir().string() + "'";
    if (root) {
        // chattr may be absent or unsupported by the filesystem; in that case the test is skipped
        // rather than run with a writable folder.
        if (std::system(("chattr +i " + dirArg + " 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no chattr here";
    } else {
        // Without write permission on the folder, no file can be created in it.
        chmod(dir.dir().c_str(), 0555);
    }
    // The outputs go under /tmp, named by this process's pid, because the settings folder cannot
    // take new files during the run.
    std::string out = "/tmp/quorlane-cli-ro-" + std::to_string(getpid());
    std::string command = std::string(QUORLANE_CLI_PATH) + " --settings '" + dir.path().string() +
                          "' apply-rule Paris >" + out + ".out 2>" + out + ".err";
    int raw = std::system(command.c_str());
    // The folder is made writable again before any check, so the temporary folder can still be
    // removed.
    if (root) std::system(("chattr -i " + dirArg).c_str());
    else chmod(dir.dir().c_str(), 0755);
    std::string err = test::readFile(out + ".err");
    std::remove((out + ".out").c_str());
    std::remove((out + ".err").c_str());

    EXPECT_EQ(WEXITSTATUS(raw), kExitUsage);
    // The error must name the settings file that could not be written.
    EXPECT_NE(err.find(dir.path().string()), std::string::npos) << err;
    EXPECT_EQ(dir.read(), kTwoCities);
}

TEST(CliWithDevice, LateDeviceIgnoringOneMessageIsReportedUnacknowledged) {
    // A clock that answers every transmission 1.2 s after it arrives, with a
    // Delay of 1000 and one repeat, and ignores the first city-year message:
    // no late answer to one message may be taken for another's.
    EmulatorOptions late;
    // An answer 1200 ms late arrives after the 1000 ms Delay has run out for its message. The
    // first city-year message is the second transmission, after the clear-memory one.
    late.delayMs = 1200;
    late.ignore = {2};
    PtyDevice device(late);
    // With one city and Repeat=1, the ignored message goes out twice. Both attempts must stay
    // unanswered, even though late answers to other messages arrive in the meantime.
    const std::string settings = "[City]\nName=Paris\nDisplay=Paris\n[Paris]\nAttr=+010010100\n"
                                 "[Send]\nDelay=1000\nRepeat=1\n";
    test::TempSettings dir(settings);
    CliRun run = runProgram(dir, "--device " + device.path() + " send");
    EXPECT_EQ(run.status, kExitNotAcknowledged) << run.err;
    EXPECT_EQ(run.out, "Error occur between sending!\n");
    EXPECT_EQ(dir.read(), settings);
    const std::vector<std::string> received = device.messages();
    // rfind with position 0 is a starts-with test.
    const auto firstCityYear = std::find_if(received.begin(), received.end(),
                                            [](const std::string& m) { return m.rfind("<ID00><Z01>", 0) == 0; });
    ASSERT_NE(firstCityYear, received.end());
    EXPECT_EQ(std::count(received.begin(), received.end(), *firstCityYear), 2);  // both attempts went unanswered
    EXPECT_EQ(device.lineDifferences(), std::vector<std::string>{});
}

TEST(CliWithDevice, SignalStopsAfterTheMessageInFlight) {
    struct Case {
        int signal;
        int status;
    };
    // SIGINT must give kExitInterrupted, and SIGTERM must give kExitTerminated.
    for (const Case& c : {Case{SIGINT, kExitInterrupted}, Case{SIGTERM, kExitTerminated}}) {
        SCOPED_TRACE(c.signal);
        EmulatorOptions silent;
        silent.silent = true;
        PtyDevice device(silent);
        // Appended after [Send], the last section, Repeat=3 joins it. Without the signal, the
        // silent device would draw three more sends of the format message.
        const std::string settings = kTwoCities + "Repeat=3\n";
        test::TempSettings dir(settings);
        // The program is started in the background so the signal can arrive while it waits for an
        // answer.
        const pid_t pid = startProgram(dir, {"--device", device.path(), "format", "24"});
        // The format message is in flight once the device has it.
        for (int i = 0; i < 500 && device.messages().empty(); ++i) ::usleep(10000);
        ::kill(pid, c.signal);
        CliRun run = finishProgram(dir, pid);
        EXPECT_EQ(run.status, c.status) << run.err;
        // A cancelled run prints Cancelled and exits with the signal's status.
        EXPECT_EQ(run.out, "Cancelled\n");
        EXPECT_EQ(dir.read(), settings);  // nothing stored
        EXPECT_EQ(device.messages().size(), 1u);  // no repeat after the signal
    }
}
