// The command line and time: the host clock's state before sync, send and
// preview, --require-synced, DST dates that run out, and check covering every
// city. In-process on a pinned clock with no device behind the port.

#include <gtest/gtest.h>

#include <algorithm>

#include "cli.h"
#include "cli_in_process.h"
#include "fixed_clock.h"
#include "temp_settings.h"

using namespace quorlane;
using namespace std::chrono;
using test::CliRun;

namespace {

using Sync = HostClockState::Sync;

// 13 December 2026, 14:05:09 UTC, on a host at UTC+08:00, in the given state.
CliRun cli(const test::TempSettings& dir, std::vector<std::string> args, HostClockState state = {}) {
    FixedClock clock(sys_days{2026y / December / 13} + 14h + 5min + 9s, hours(8));
    clock.setHostClockState(state);
    return test::runCliInProcess(dir, args, clock);
}

const HostClockState kUnsynced{Sync::Unsynchronised, 16s};
const HostClockState kSynced{Sync::Synchronised, 8ms};
const std::string kWarning = "warning: the host clock is not synchronised (maximum error 16 s)\n";

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Ten years of a rule city from 2026, with 2029 set by hand and 2033 on missing.
std::string ruleCity(const char* name, const char* useRules) {
    std::string s = std::string("[") + name + "]\nAttr=+010010100\nRule=" + useRules + "4002010040090200\n";
    for (int y = 2026; y <= 2032; ++y) s += std::to_string(y) + (y == 2029 ? "=0401010010010200\n" : "=0329010010250200\n");
    return s;
}

}  // namespace

TEST(CliHostClock, WarnsBeforeSyncSendAndPreviewOnly) {
    test::TempSettings dir("[City]\nName=Rome\nDisplay=Rome\n[Rome]\nAttr=+010000000\n");
    for (const char* command : {"sync", "send", "preview"}) {
        CliRun run = cli(dir, {command}, kUnsynced);
        EXPECT_EQ(run.err.rfind(kWarning, 0), 0u) << command << ": " << run.err;
        EXPECT_EQ(count(run.err, "host clock"), 1u) << command;
    }
    for (const char* command : {"cities", "display", "messages", "check"})
        EXPECT_EQ(cli(dir, {command}, kUnsynced).err.find("host clock"), std::string::npos) << command;
    // A time given with --at does not come from the host clock.
    EXPECT_EQ(cli(dir, {"preview", "--at", "2026-03-29T00:59:59Z"}, kUnsynced).err, "");
    // Synchronised or unknown: nothing is claimed.
    for (const HostClockState& state : {kSynced, HostClockState{}})
        EXPECT_EQ(cli(dir, {"preview"}, state).err, "");
}

TEST(CliHostClock, RequireSyncedSendsNothingUnlessSynchronised) {
    test::TempSettings dir;
    struct Case {
        HostClockState state;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {kUnsynced, kExitHostClock, "the host clock is not synchronised; --require-synced sends nothing"},
        {HostClockState{}, kExitHostClock, "cannot be told here; --require-synced sends nothing"},
        // Synchronised: the sync goes ahead (and finds no device behind the port).
        {kSynced, kExitPort, "no such device"},
    };
    for (const Case& c : cases) {
        CliRun run = cli(dir, {"sync", "--require-synced"}, c.state);
        EXPECT_EQ(run.status, c.status) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // Without the option an unsynchronised clock is only a warning.
    EXPECT_EQ(cli(dir, {"sync"}, kUnsynced).status, kExitPort);
    EXPECT_EQ(cli(dir, {"sync", "--require"}).status, kExitUsage);
    const std::string help = cliHelp("");
    EXPECT_NE(help.find("sync [--require-synced]"), std::string::npos);
    EXPECT_NE(help.find("4 sync\n--require-synced"), std::string::npos);
    EXPECT_NE(cliHelp("sync").find("exits with status 4"), std::string::npos);
}

TEST(CliMissingDst, SendAndMessagesWarnOncePerShownCity) {
    // Paris twice on the Display list, 2026 to 2030 stored; Lima applies no
    // DST; Oslo is complete; Bern is not shown.
    std::string paris = "[Paris]\nAttr=+010010100\n2033=\n", oslo = "[Oslo]\nAttr=+010010100\n";
    for (int y = 2026; y <= 2035; ++y) {
        oslo += std::to_string(y) + "=0329020010250300\n";
        if (y <= 2030) paris += std::to_string(y) + "=0329020010250300\n";  // 2033 is empty: no entry
    }
    const std::string ini = "[City]\nName=Paris,Lima,Oslo,Bern\nDisplay=Paris,Lima,Paris,Oslo\n" + paris + oslo +
                            "[Lima]\nAttr=-050000000\n[Bern]\nAttr=+010010100\n";
    test::TempSettings dir(ini);
    const std::string warning =
        "warning: Paris applies DST but has no dates for 2031 to 2035: the clock is sent no DST period for those "
        "years. See 'quorlane-cli check'.\n";
    CliRun messages = cli(dir, {"messages"});
    EXPECT_EQ(messages.status, kExitOk);
    EXPECT_EQ(messages.err, warning);
    EXPECT_EQ(std::count(messages.out.begin(), messages.out.end(), '\n'), 41);  // the bytes are unchanged
    CliRun send = cli(dir, {"send"});
    EXPECT_EQ(send.err.rfind(warning, 0), 0u) << send.err;
    EXPECT_EQ(count(send.err, "warning:"), 1u);
}

TEST(CliCheck, CoversEveryCityThatAppliesDst) {
    std::string ini = "[City]\nName=Rome,Oslo,Lima,Odd\n" + ruleCity("Rome", "1") + ruleCity("Oslo", "0") +
                      "[Lima]\nAttr=-050000000\n[Odd]\nAttr=+010020100\n";
    test::TempSettings dir(ini);
    CliRun check = cli(dir, {"check"});
    EXPECT_EQ(check.status, 1);
    // Only the years with no entry, each with what the rule gives.
    EXPECT_EQ(check.out, "Rome\trule\t2033\tmissing\t0327010010300200\n"
                         "Rome\trule\t2034\tmissing\t0326010010290200\n"
                         "Rome\trule\t2035\tmissing\t0325010010280200\n"
                         "Oslo\t-\t2033\tmissing\t-\n"
                         "Oslo\t-\t2034\tmissing\t-\n"
                         "Oslo\t-\t2035\tmissing\t-\n");
    // Lima applies no DST: nothing runs out; Odd's flag "2" is not applied, as the clock is told.
    EXPECT_NE(check.err.find("Oslo has neither a time zone nor a rule to fill 2033 to 2035 from"), std::string::npos);

    CliRun take = cli(dir, {"check", "--take"});
    EXPECT_EQ(take.status, 1);  // Oslo still needs the operator
    EXPECT_NE(take.out.find("Filled 2033 to 2035 of Rome from its rule\n"), std::string::npos) << take.out;
    const std::string file = dir.read();
    EXPECT_NE(file.find("2029=0401010010010200"), std::string::npos);  // the hand-set year is kept
    EXPECT_NE(file.find("2035=0325010010280200"), std::string::npos);
    CliRun after = cli(dir, {"check"});
    EXPECT_EQ(after.out.find("Rome"), std::string::npos);
    EXPECT_EQ(after.status, 1);
}

TEST(CliCheck, AZoneCityShowsItsMissingYearsBesideItsDifferences) {
    test::TempSettings dir;
    ASSERT_EQ(cli(dir, {"zone", "New York", "America/New_York"}).status, kExitOk);
    std::string file = dir.read();
    file.replace(file.find("2030=0310020011030200\n"), 22, "");
    file.replace(file.find("2031=0309020011020200"), 21, "2031=0308020011020200");
    dir.write(file);
    CliRun check = cli(dir, {"check"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "New York\tAmerica/New_York\t2030\tmissing\t0310020011030200\n"
                         "New York\tAmerica/New_York\t2031\t0308020011020200\t0309020011020200\n");
    CliRun take = cli(dir, {"check", "--take"});
    EXPECT_EQ(take.status, kExitOk);
    EXPECT_NE(take.out.find("Took the zone's values for New York"), std::string::npos);
    EXPECT_EQ(cli(dir, {"check"}).out, "");
    EXPECT_EQ(cli(dir, {"check"}).status, kExitOk);
}

TEST(CliCheck, AZoneThisSystemDoesNotKnowFallsBackToTheRule) {
    test::TempSettings dir("[City]\nName=Rome\n" + ruleCity("Rome", "1") + "Zone=Mars/Olympus\n");
    CliRun check = cli(dir, {"check", "--take"});
    EXPECT_EQ(check.status, 1);  // the zone stays unknown
    EXPECT_NE(check.err.find("\"Mars/Olympus\" is not a time zone known to this system"), std::string::npos);
    EXPECT_NE(check.out.find("Filled 2033 to 2035 of Rome from its rule"), std::string::npos);
    EXPECT_NE(dir.read().find("2034="), std::string::npos);
}
