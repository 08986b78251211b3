// quorlane-cli on several clocks: which files a run takes, the clock's name
// in front of each line, the exit status of the run, and sync sending once
// per port; the real program against emulated clocks on pseudo-terminals.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "case_name.h"
#include "cli.h"
#include "cli_clocks.h"
#include "cli_in_process.h"
#include "cli_program.h"
#include "clock_list.h"
#include "device_emulator.h"
#include "prefix_stream.h"
#include "temp_settings.h"

using namespace quorlane;
using test::CliRun;
namespace fs = std::filesystem;

namespace {

// Settings with one city and with two cities. kStudio and kHall add device IDs 1 and 2 as their
// only [Send] key.
const std::string kParis = "[City]\nName=Paris\nDisplay=Paris\n[Paris]\nAttr=+010000000\n";
const std::string kRomeOslo = "[City]\nName=Rome,Oslo\nDisplay=Rome,Oslo\n[Rome]\nAttr=+010000000\n[Oslo]\nAttr=+010000000\n";
const std::string kStudio = kParis + "[Send]\nID=1\n";
const std::string kHall = kRomeOslo + "[Send]\nID=2\n";

// A site: settings files in a folder `clocks` of a temporary folder.
class Site {
public:
    // The clocks folder sits inside the temporary folder, beside the TempSettings file.
    Site() { fs::create_directory(folder()); }
    fs::path folder() const { return m_dir.dir() / "clocks"; }
    // The file is name plus ".ini", so clockName gives the name back from the file.
    fs::path file(const std::string& name) const { return folder() / (name + ".ini"); }
    void write(const fs::path& path, const std::string& content) const {
        // Missing parent folders are created, so files can go into folders such as other and
        // linked.
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    void clock(const std::string& name, const std::string& content) const { write(file(name), content); }
    const test::TempSettings& dir() const { return m_dir; }

    // In-process, with "@" at the start of a word standing for this site's temporary folder.
    CliRun run(std::vector<std::string> args, test::CliSurroundings around = {}) const {
        // Only words beginning with '@' change: "@clocks" becomes <temporary folder>/clocks, and
        // every other word passes through as it is.
        for (std::string& a : args)
            if (!a.empty() && a[0] == '@') a = (m_dir.dir() / a.substr(1)).string();
        // Runs in the test process on the clock from test::march2007Clock(), with `around`
        // supplying hooks such as listPorts.
        return test::runCliInProcess(m_dir, args, test::march2007Clock(), std::move(around));
    }

private:
    test::TempSettings m_dir;
};

// Runs the real program with `args` (one word each) in the site's folder;
// with `signalAtFirstMessage`, that signal is sent once `device` has a message.
CliRun runProgram(const Site& site, std::vector<std::string> args, const PtyDevice* device = nullptr,
                  int signalAtFirstMessage = 0) {
    // Unlike the single-clock tests, nothing is added except the program path, so args must name
    // the settings files or the folder themselves.
    args.insert(args.begin(), QUORLANE_CLI_PATH);
    const std::filesystem::path outputs = site.dir().dir() / "run";
    const pid_t pid = test::startProgram(std::move(args), outputs);
    // The signal waits until the device has its first message, polling every 10 ms for at most 5
    // s, and then is sent anyway.
    if (device && signalAtFirstMessage) {
        for (int i = 0; i < 500 && device->messages().empty(); ++i) ::usleep(10000);
        ::kill(pid, signalAtFirstMessage);
    }
    return test::finishProgram(pid, outputs);
}

// Puts the prefix before every line and ends each line with '\n'. For example, ("p: ", "a\nb")
// gives "p: a\np: b\n", and empty text gives empty output.
std::string prefixed(const std::string& prefix, const std::string& text) {
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) out += prefix + line + "\n";
    return out;
}

// A clock with `cities`, device number `id`, on `device` as Com 1.
std::string onPort(const std::string& cities, int id, const std::string& device, const std::string& send = {}) {
    // Delay=50 and CharDelay=0 keep runs short. `send` adds keys to [Send] before [Ports] maps
    // COM1 to the device. onPort(kParis, 5, "/dev/x") ends with
    // "[Send]\nID=5\nDelay=50\nCharDelay=0\n[Ports]\nCOM1=/dev/x\n".
    return cities + "[Send]\nID=" + std::to_string(id) + "\nDelay=50\nCharDelay=0\n" + send + "[Ports]\nCOM1=" + device + "\n";
}

}  // namespace

TEST(ClockList, ClockNameIsTheFileNameWithoutIni) {
    // Only a final ".ini", in any letter case, is dropped, along with the folders. "Hall.INI"
    // gives "Hall" and "a.b.ini" gives "a.b", while "studio.ini.bak" and "notes" keep their whole
    // names.
    const std::pair<const char*, const char*> cases[] = {
        {"/etc/quorlane/studio.ini", "studio"}, {"Hall.INI", "Hall"}, {"a.b.ini", "a.b"},
        {"Setting.ini", "Setting"},             {"notes", "notes"},   {"studio.ini.bak", "studio.ini.bak"},
    };
    for (const auto& [file, name] : cases) EXPECT_EQ(clockName(file), name) << file;
}

TEST(ClockList, FolderGivesItsSettingsFilesSortedByName) {
    Site site;
    // notes.txt, .hidden.ini and studio.ini.lock are left out; a clock needs a visible name ending
    // in ".ini" in any case.
    for (const char* name : {"studio.ini", "Attic.INI", "hall.ini", "notes.txt", ".hidden.ini", "studio.ini.lock"})
        site.write(site.folder() / name, "[City]\n");
    // A folder is left out even though its name ends in .ini.
    fs::create_directory(site.folder() / "old.ini");  // a folder, not a file
    // A link to hall.ini is a clock of its own, lobby, named by the link.
    fs::create_symlink(site.folder() / "hall.ini", site.folder() / "lobby.ini");
    fs::create_symlink(site.folder() / "gone", site.folder() / "broken.ini");
    const ClockChoice choice = settingsFilesIn(site.folder());
    EXPECT_EQ(choice.problem, "");
    std::vector<std::string> names;
    for (const ClockFile& c : choice.clocks) {
        names.push_back(c.name);
        // Each clock keeps the path inside the folder under its listed name (the link, not its
        // target) and counts as a named settings file.
        EXPECT_EQ(c.location.path, site.folder() / (c.location.path.filename()));
        EXPECT_EQ(c.location.source, SettingsLocation::Source::Named);
    }
    // The dangling link is a clock that fails when it runs, not one left out without a word.
    EXPECT_EQ(names, (std::vector<std::string>{"Attic", "broken", "hall", "lobby", "studio"}));
}

TEST(CliClocks, WorstStatusFollowsOneOrderAndACancelEndsTheRun) {
    struct Case {
        int a, b, worse;
    };
    // Each pair is checked both ways. The cases fit one order, worst first: 130 and 143, then 3,
    // 1, 2, 4, 5, with 0 last. The larger number does not win: (2, 1) gives 1 and (5, 3) gives 3.
    for (const Case& c : {Case{0, 0, 0}, Case{0, 1, 1}, Case{3, 1, 3}, Case{2, 4, 2}, Case{5, 3, 3}, Case{5, 2, 2},
                          Case{4, 5, 4}, Case{2, 1, 1}, Case{130, 3, 130}, Case{1, 143, 143}, Case{5, 0, 5}}) {
        EXPECT_EQ(worseStatus(c.a, c.b), c.worse) << c.a << " " << c.b;
        EXPECT_EQ(worseStatus(c.b, c.a), c.worse) << c.a << " " << c.b;
    }
    // Of these statuses, only the two signal statuses stop the remaining clocks.
    for (int status : {0, 1, 2, 3, 4}) EXPECT_FALSE(endsTheRun(status)) << status;
    for (int status : {kExitInterrupted, kExitTerminated}) EXPECT_TRUE(endsTheRun(status)) << status;
}

TEST(PrefixStream, EveryLineStartsWithThePrefixAndAnOpenLastLineIsEnded) {
    std::ostringstream target;
    {
        // The prefix goes out when a line's first character does. So "tw" and 'o' make one line,
        // and an empty line is the prefix alone.
        PrefixStream out(target, "hall: ");
        out << "one\ntw" << 'o' << "\n\nthree" << std::flush;
        // After the flush, "three" has been written but its line is still open.
        EXPECT_EQ(target.str(), "hall: one\nhall: two\nhall: \nhall: three");
        // '!' continues the open line without a second prefix, and leaving the scope ends that
        // line with '\n'.
        out.put('!');
    }
    EXPECT_EQ(target.str(), "hall: one\nhall: two\nhall: \nhall: three!\n");
    std::ostringstream nothing;
    { PrefixStream out(nothing, "hall: "); }
    // A stream that got no text writes nothing, not even the prefix.
    EXPECT_EQ(nothing.str(), "");
}

struct RunCase {
    const char* name;
    std::vector<std::string> args;  // "@x" is x in the site's folder
    int status;
    std::string out;
    std::string err;  // "@" in it stands for the site's folder
};

// Each RunCase runs on its own site, built fresh for that case.
class CliClocksRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(CliClocksRuns, RunOnEachClockInTurn) {
    const RunCase& c = GetParam();
    Site site;
    // In the site, clocks holds studio and hall, and other holds a second studio.ini, which
    // clashes on the clock name. empty has no files. linked holds hall.ini and attic.ini, a link
    // to gone.ini, which is never made.
    site.clock("studio", kStudio);
    site.clock("hall", kHall);
    site.write(site.dir().dir() / "other" / "studio.ini", kStudio);
    fs::create_directory(site.dir().dir() / "empty");
    site.write(site.dir().dir() / "linked" / "hall.ini", kHall);
    fs::create_symlink(site.dir().dir() / "gone.ini", site.dir().dir() / "linked" / "attic.ini");
    const CliRun run = site.run(c.args);
    std::string err = c.err;
    // Each '@' in the expected error becomes the temporary folder. The case texts supply the slash
    // after it, as in "@/clocks".
    for (std::size_t at; (at = err.find('@')) != std::string::npos;) err.replace(at, 1, site.dir().dir().string());
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, err);
}

// One file keeps its output bare; several files, or any folder, put the clock name before each
// line, with folders in name order. A failing clock leaves the others running, but the status
// reports the failure. Clashing or repeated files, a missing or empty folder, and wrong arguments
// are refused before any clock runs, and help runs once.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliClocksRuns,
    ::testing::Values(
        RunCase{"OneSettingsFileKeepsItsOutputAsItIs", {"--settings", "@clocks/hall.ini", "display"}, kExitOk,
                "Rome\nOslo\n", ""},
        RunCase{"EachSettingsFileInTheOrderGiven",
                {"--settings", "@clocks/studio.ini", "display", "--settings", "@clocks/hall.ini"}, kExitOk,
                "studio: Paris\nhall: Rome\nhall: Oslo\n", ""},
        RunCase{"AFolderInNameOrder", {"--clocks", "@clocks", "display"}, kExitOk,
                "hall: Rome\nhall: Oslo\nstudio: Paris\n", ""},
        RunCase{"AFolderOfOneStillNamesItsClock", {"--clocks", "@other", "display"}, kExitOk, "studio: Paris\n", ""},
        RunCase{"ErrorsArePrefixedAndTheOthersRun", {"--clocks", "@clocks", "apply-rule", "Oslo"}, kExitUsage, "",
                "studio: quorlane-cli: no city named 'Oslo' in @/clocks/studio.ini\n"},
        RunCase{"AFileThatCannotBeReadFailsAlone",
                {"--settings", "@clocks/missing.ini", "--settings", "@clocks/studio.ini", "display"}, kExitUsage,
                "studio: Paris\n",
                "missing: quorlane-cli: @/clocks/missing.ini: no such file\n"},
        RunCase{"AnEmptyFolderIsSaid", {"--clocks", "@empty", "display"}, kExitUsage, "",
                "quorlane-cli: no settings files (*.ini) in @/empty\n"},
        RunCase{"AMissingFolderIsSaid", {"--clocks", "@nowhere", "display"}, kExitUsage, "",
                "quorlane-cli: @/nowhere: no such folder\n"},
        RunCase{"TwoFilesOfOneNameAreRefused",
                {"--clocks", "@clocks", "--settings", "@other/studio.ini", "display"}, kExitUsage, "",
                "quorlane-cli: two settings files make the clock 'studio': @/other/studio.ini and "
                "@/clocks/studio.ini; give each clock a file name of its own\n"},
        RunCase{"OneFileTwiceIsRefused", {"--settings", "@clocks/hall.ini", "--clocks", "@clocks", "display"},
                kExitUsage, "", "quorlane-cli: @/clocks/hall.ini is named twice\n"},
        RunCase{"OneFileNamedTwoWaysIsOneFile",
                {"--settings", "@clocks/hall.ini", "--settings", "@other/../clocks/hall.ini", "display"}, kExitUsage,
                "", "quorlane-cli: @/clocks/hall.ini and @/other/../clocks/hall.ini are one file, named twice\n"},
        RunCase{"ADanglingLinkInAFolderFailsItsClockByName", {"--clocks", "@linked", "display"}, kExitUsage,
                "hall: Rome\nhall: Oslo\n",
                "attic: quorlane-cli: @/linked/attic.ini: a link to @/gone.ini, which does not exist\n"},
        RunCase{"HelpRunsOnceEvenWithoutClocks", {"--clocks", "@empty", "help", "display"}, kExitOk,
                cliHelp("display"), ""},
        RunCase{"UsageIsCheckedBeforeAnyClockRuns", {"--clocks", "@clocks", "table"}, kExitUsage, "",
                "quorlane-cli: wrong arguments for 'table'\nRun 'quorlane-cli --help' for usage.\n"}),
    test::caseName);

// What a command prints for several clocks is what it prints for each alone,
// each line behind the clock's name.
TEST(CliClocks, EachClocksLinesAreItsOwnOutputBehindItsName) {
    Site site;
    // DST dates that run out, for the warnings of messages and check.
    site.clock("studio", "[City]\nName=Paris\nDisplay=Paris\n[Paris]\nAttr=+010010100\n");
    site.clock("hall", kHall);
    // These commands only read settings, so each can be compared with the same command on each
    // file alone.
    const std::vector<std::vector<std::string>> commands = {
        {"cities"}, {"messages"}, {"check"}, {"preview", "--at", "2007-03-15T14:05:09Z"}, {"table", "Paris"}};
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0]);
        std::vector<std::string> several = {"--clocks", "@clocks"};
        several.insert(several.end(), command.begin(), command.end());
        const CliRun all = site.run(several);
        CliRun expected;
        expected.status = kExitOk;
        // hall comes before studio, the folder's name order.
        for (const char* name : {"hall", "studio"}) {
            std::vector<std::string> one = {"--settings", "@clocks/" + std::string(name) + ".ini"};
            one.insert(one.end(), command.begin(), command.end());
            const CliRun alone = site.run(one);
            // Each alone run's status is folded in by max, starting from kExitOk.
            expected.status = std::max(expected.status, alone.status);
            expected.out += prefixed(name + std::string(": "), alone.out);
            expected.err += prefixed(name + std::string(": "), alone.err);
        }
        EXPECT_EQ(all.status, expected.status);
        EXPECT_EQ(all.out, expected.out);
        EXPECT_EQ(all.err, expected.err);
        // Keeps the comparison from passing on two empty outputs.
        EXPECT_NE(all.out + all.err, "");
    }
}

TEST(CliClocks, PortsIsListedOnceNamingEachClocksNumber) {
    Site site;
    // Both clocks name /dev/ttyUSB0, hall twice, and no clock names the other two ports.
    site.clock("studio", "[Ports]\nCOM1=/dev/ttyUSB0\n");
    site.clock("hall", "[Ports]\nCOM2=/dev/ttyUSB0\nCOM3=/dev/ttyUSB0\n");
    const std::vector<SerialPortDescription> ports = {{"/dev/ttyUSB0", "/dev/ttyUSB0", "FT232R", "FTDI", "A5", ""},
                                                      {"/dev/ttyS0", "/dev/ttyS0", "", "", "", ""},
                                                      {"/dev/ttyACM0", "/dev/ttyACM0", "", "", "", ""}};
    // listPorts gives the run these three descriptions as the ports present.
    const CliRun run = site.run({"--clocks", "@clocks", "ports"}, {.listPorts = [ports] { return ports; }});
    EXPECT_EQ(run.status, kExitOk);
    // Ports keep the listed order. The second field pairs each clock with its COM name, sorted by
    // clock name then COM number, or shows "-" when no clock names the port. The description's
    // remaining fields follow, separated by tabs.
    EXPECT_EQ(run.out, "/dev/ttyUSB0\thall:COM2,hall:COM3,studio:COM1\tFT232R\tFTDI\tA5\t\n"
                       "/dev/ttyS0\thall:COM1\t\t\t\t\n"
                       "/dev/ttyACM0\t-\t\t\t\t\n");
    EXPECT_EQ(run.err, "");
}

// studio and hall share one line (hall names it through a link), lobby has
// a line of its own: two time-set messages, each taken by every clock on its line.
TEST(CliClocksWithDevices, SyncSendsOneMessagePerPort) {
    // shared answers devices 1 and 2, and own answers device 5.
    PtyDevice shared(EmulatorOptions{.ids = {1, 2}}), own(EmulatorOptions{.ids = {5}});
    Site site;
    const fs::path link = site.dir().dir() / "by-id-line";
    // hall names the shared line through this link, so the program must see that the link and the
    // pseudo-terminal are one line.
    fs::create_symlink(shared.path(), link);
    site.clock("studio", onPort(kParis, 1, shared.path()));
    site.clock("hall", onPort(kRomeOslo, 2, link.string()));
    site.clock("lobby", onPort(kParis, 5, own.path()));

    const CliRun run = runProgram(site, {"--clocks", site.folder().string(), "sync"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    // Clocks on one line share one output line, with their names joined by ", ".
    EXPECT_EQ(run.out, "hall, studio: Sync Clock Finished!\nlobby: Sync Clock Finished!\n");
    // The note names the line by the path hall gave.
    EXPECT_NE(run.err.find("hall, studio: One time-set message on " + link.string() + " for hall, studio (one line)\n"),
              std::string::npos)
        << run.err;
    for (const PtyDevice* line : {&shared, &own}) {
        // Each line gets exactly one message, and it is a time-set message.
        ASSERT_EQ(line->messages().size(), 1u);
        EXPECT_EQ(messageKind(line->messages()[0]), MessageKind::TimeSet);
    }
    const LineMemory memory = shared.memory();
    // Both clocks on the shared line stored that one message as their time set.
    for (int id : {1, 2}) {
        ASSERT_NE(memory.clock(id), nullptr);
        EXPECT_EQ(memory.clock(id)->timeSet, shared.messages()[0]) << id;
    }
    EXPECT_EQ(own.memory().clock(5)->timeSet, own.messages()[0]);
}

// The one message set every clock on the line: each has the Sync in its
// history, as `history` and the window read it; settings given twice alike.
TEST(CliClocksWithDevices, ASyncSharedByALineIsRecordedForEveryClockOnIt) {
    PtyDevice shared(EmulatorOptions{.ids = {1, 2}});
    Site site;
    site.clock("studio", onPort(kParis, 1, shared.path()));
    site.clock("hall", onPort(kRomeOslo, 2, shared.path()));
    const fs::path state = site.dir().dir() / "state";
    // History goes under the test's own state folder.
    const std::vector<std::string> environment{"XDG_STATE_HOME=" + state.string(), "STATE_DIRECTORY"};
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), QUORLANE_CLI_PATH);
        return test::runProgram(std::move(args), site.dir().dir() / "run", environment);
    };
    const CliRun clocks = run({"--clocks", site.folder().string(), "sync"});
    ASSERT_EQ(clocks.status, kExitOk) << clocks.err;
    // Naming both files with --settings still sends one message for the line, so two runs give two
    // messages.
    const CliRun twice = run({"--settings", site.file("studio").string(), "--settings", site.file("hall").string(), "sync"});
    ASSERT_EQ(twice.status, kExitOk) << twice.err;
    EXPECT_EQ(shared.messages().size(), 2u);
    for (const char* name : {"studio", "hall"}) {
        const CliRun history = run({"--settings", site.file(name).string(), "history"});
        EXPECT_EQ(history.status, kExitOk) << history.err;
        std::istringstream lines(history.out);
        int syncs = 0;
        // Every history line of each clock must be a sent sync naming the shared path and that
        // clock's own device number. There must be two such lines, one per run.
        for (std::string line; std::getline(lines, line);) {
            EXPECT_NE(line.find("\tsync\tsent\tset to "), std::string::npos) << name << ": " << line;
            EXPECT_NE(line.find(shared.path() + ", device " + (name == std::string("studio") ? "1" : "2")),
                      std::string::npos)
                << name << ": " << line;
            ++syncs;
        }
        EXPECT_EQ(syncs, 2) << name << ": " << history.out;
    }
}

TEST(CliClocksWithDevices, SharedLineWithDifferentSpeedsIsWarnedOf) {
    PtyDevice shared(EmulatorOptions{.ids = {1, 2}});
    Site site;
    site.clock("studio", onPort(kParis, 1, shared.path()));
    // hall asks for 19200 on the line that studio uses at 9600.
    site.clock("hall", onPort(kRomeOslo, 2, shared.path(), "Baud=19200\n"));
    const CliRun run = runProgram(site, {"--clocks", site.folder().string(), "sync"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    // The warning names both speeds and the speed the message goes out at; still only one message
    // is sent.
    EXPECT_NE(run.err.find("hall, studio: warning: studio names the speed 9600 for this line, hall 19200; the message "
                           "goes out at 19200.\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(shared.messages().size(), 1u);
}

// Send goes to each clock in turn, each into its own memory; the run's
// status is the worst: a clock not on the line (1), one whose port is missing (3).
TEST(CliClocksWithDevices, SendLoadsEachClockAndTheWorstStatusWins) {
    // The line answers devices 1 and 2 only.
    PtyDevice line(EmulatorOptions{.ids = {1, 2}});
    Site site;
    site.clock("studio", onPort(kParis, 1, line.path()));
    site.clock("hall", onPort(kRomeOslo, 2, line.path()));
    // lobby's device 7 is not on the line, and Repeat=0 gives it no second try.
    site.clock("lobby", onPort(kParis, 7, line.path(), "Repeat=0\n"));
    // attic's port does not exist.
    site.clock("attic", onPort(kParis, 3, "/dev/quorlane-no-such-port"));

    const CliRun run = runProgram(site, {"--clocks", site.folder().string(), "send"});
    // The port failure (3) beats the unanswered lobby (1), as in the order worseStatus keeps.
    EXPECT_EQ(run.status, kExitPort) << run.err;
    // Clocks report in name order, and attic writes only to stderr.
    EXPECT_EQ(run.out, "hall: Quorlane Sending Success!\nlobby: Error occur between sending!\n"
                       "studio: Quorlane Sending Success!\n");
    EXPECT_NE(run.err.find("attic: quorlane-cli: /dev/quorlane-no-such-port: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("hall: Send Oslo Year"), std::string::npos) << run.err;

    const LineMemory memory = line.memory();
    // Only devices 1 and 2 hold anything. studio's one city makes one entry of ten years, and
    // hall's two cities make two entries, twenty years.
    EXPECT_EQ(memory.ids(), (std::vector<int>{1, 2}));
    EXPECT_EQ(memory.clock(1)->cityYears.size(), 1u);
    EXPECT_EQ(memory.clock(1)->cityYearCount(), 10);
    EXPECT_EQ(memory.clock(2)->cityYears.size(), 2u);
    EXPECT_EQ(memory.clock(2)->cityYearCount(), 20);

    // Without the clock whose port is missing, the unanswered one is the worst.
    fs::remove(site.file("attic"));
    EXPECT_EQ(runProgram(site, {"--clocks", site.folder().string(), "send"}).status, kExitNotAcknowledged);
}

// upkeep keeps each clock in turn; history then shows each clock's own records.
TEST(CliClocksWithDevices, UpkeepKeepsEachClockAndHistoryShowsEachClocksRecords) {
    PtyDevice line(EmulatorOptions{.ids = {1, 2}});
    Site site;
    site.clock("studio", onPort(kParis, 1, line.path()));
    site.clock("hall", onPort(kRomeOslo, 2, line.path()));
    // The run's own history, not the one other tests share.
    const std::string state = (site.dir().dir() / "state").string();
    // The old value is kept for restoring later; setenv reaches the child programs that runProgram
    // starts.
    const char* kept = std::getenv("XDG_STATE_HOME");
    const std::string old = kept ? kept : "";
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);

    const CliRun upkeep = runProgram(site, {"--clocks", site.folder().string(), "upkeep"});
    EXPECT_EQ(upkeep.status, kExitOk) << upkeep.err;
    std::istringstream summaries(upkeep.out);
    std::vector<std::string> lines;
    for (std::string l; std::getline(summaries, l);)
        if (l.find(": upkeep: ") != std::string::npos) lines.push_back(l);  // the summary of each
    ASSERT_EQ(lines.size(), 2u) << upkeep.out;
    // Summaries come in name order. 21 = 1 + 10 × 2 for hall's two cities, and 11 = 1 + 10 × 1 for
    // studio's one.
    EXPECT_EQ(lines[0].rfind("hall: upkeep: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("sent, 21 of 21 acknowledged"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("studio: upkeep: ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("sent, 11 of 11 acknowledged"), std::string::npos) << lines[1];
    EXPECT_EQ(line.memory().clock(1)->cityYearCount(), 10);
    EXPECT_EQ(line.memory().clock(2)->cityYearCount(), 20);

    const CliRun both = runProgram(site, {"--clocks", site.folder().string(), "history"});
    EXPECT_EQ(both.status, kExitOk) << both.err;
    std::string expected;
    // The combined history must be each clock's own history, prefixed with its name, in name
    // order.
    for (const char* name : {"hall", "studio"}) {
        const CliRun alone = runProgram(site, {"--settings", site.file(name).string(), "history"});
        EXPECT_EQ(alone.status, kExitOk) << alone.err;
        EXPECT_NE(alone.out, "");
        EXPECT_NE(alone.out.find("upkeep\tacknowledged"), std::string::npos) << alone.out;
        expected += prefixed(name + std::string(": "), alone.out);
    }
    EXPECT_EQ(both.out, expected);
    // A clock that has no record yet says so, behind its name.
    site.clock("attic", kParis);
    const CliRun three = runProgram(site, {"--clocks", site.folder().string(), "history"});
    EXPECT_EQ(three.status, kExitOk);
    EXPECT_NE(three.err.find("attic: No device command is recorded in " + state + "/quorlane/history.jsonl for " +
                             site.file("attic").string() + ".\n"),
              std::string::npos)
        << three.err;
    EXPECT_EQ(three.out, expected);
    // Every record of every file is one list, shown once.
    const CliRun all = runProgram(site, {"--clocks", site.folder().string(), "history", "--all"});
    EXPECT_EQ(all.status, kExitOk) << all.err;
    // With --all, several clocks print the same single list as one file does, so records are not
    // repeated for each clock.
    EXPECT_EQ(all.out, runProgram(site, {"--settings", site.file("hall").string(), "history", "--all"}).out);
    EXPECT_NE(all.out.find(site.file("studio").string()), std::string::npos) << all.out;

    // Restores the caller's XDG_STATE_HOME, or removes it if there was none.
    if (kept) ::setenv("XDG_STATE_HOME", old.c_str(), 1);
    else ::unsetenv("XDG_STATE_HOME");
}

// One clock's upkeep did its work but a city needs the operator (5), another's
// port is missing (3): the run says the port failed, in the order the help gives.
TEST(CliClocksWithDevices, APortFailureIsNotHiddenByACityThatNeedsTheOperator) {
    // The line answers only device 1, which is hall's.
    PtyDevice line(EmulatorOptions{.ids = {1}});
    Site site;
    // Oslo applies DST but has neither a zone nor a rule to fill its years from.
    const std::string needsOperator = "[City]\nName=Oslo\nDisplay=Oslo\n[Oslo]\nAttr=+010010100\nRule=04002010040090200\n";
    site.clock("hall", onPort(needsOperator, 1, line.path()));
    site.clock("studio", onPort(kParis, 2, "/dev/quorlane-no-such-port"));
    const std::string state = "XDG_STATE_HOME=" + (site.dir().dir() / "state").string();
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), QUORLANE_CLI_PATH);
        return test::runProgram(std::move(args), site.dir().dir() / "run", {state});
    };

    const CliRun hallAlone = run({"--settings", site.file("hall").string(), "upkeep"});
    // On its own, hall ends with kExitAttention, status 5.
    EXPECT_EQ(hallAlone.status, kExitAttention) << hallAlone.err;
    const CliRun both = run({"--clocks", site.folder().string(), "upkeep"});
    // Together, the missing port (3) wins over 5.
    EXPECT_EQ(both.status, kExitPort) << both.err;
    EXPECT_NE(both.err.find("studio: quorlane-cli: upkeep: "), std::string::npos) << both.err;

}

TEST(CliClocksWithDevices, ACancelledClockEndsTheRun) {
    for (const auto& [signal, status] : {std::pair{SIGINT, kExitInterrupted}, std::pair{SIGTERM, kExitTerminated}}) {
        SCOPED_TRACE(signal);
        // These are two separate lines: a's device stays silent, while b's answers normally.
        PtyDevice silent(EmulatorOptions{.silent = true}), later;
        Site site;
        // Repeat=3 keeps a sending long enough to be signalled mid-run.
        site.clock("a", onPort(kParis, 1, silent.path(), "Repeat=3\n"));
        site.clock("b", onPort(kParis, 1, later.path()));
        // The signal comes once silent has a's first message.
        const CliRun run = runProgram(site, {"--clocks", site.folder().string(), "format", "24"}, &silent, signal);
        EXPECT_EQ(run.status, status) << run.err;
        EXPECT_EQ(run.out, "a: Cancelled\n");
        // b is never started: its device gets nothing, and its file keeps the text onPort gave it.
        EXPECT_NE(run.err.find("quorlane-cli: a was cancelled; not run: b\n"), std::string::npos) << run.err;
        EXPECT_TRUE(later.messages().empty());
        EXPECT_EQ(test::readFile(site.file("b")), onPort(kParis, 1, later.path()));
    }
}
