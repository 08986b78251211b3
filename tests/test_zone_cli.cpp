// The command line's zone, preview and check commands, in-process on a
// pinned clock.

#include <gtest/gtest.h>

#include <sstream>

#include "cli_in_process.h"
#include "no_device.h"
#include "cli.h"
#include "fixed_clock.h"
#include "port.h"
#include "temp_settings.h"
#include "waiter.h"

using namespace quorlane;
using namespace std::chrono;

namespace {

using test::CliRun;

// 13 December 2026, 14:05:09 UTC, on a host at UTC+08:00.
CliRun cli(const test::TempSettings& dir, std::vector<std::string> args) {
    FixedClock clock(sys_days{2026y / December / 13} + 14h + 5min + 9s, hours(8));
    return test::runCliInProcess(dir, args, clock);
}

}  // namespace

TEST(ZoneCli, ZoneThenPreviewAroundTheChange) {
    test::TempSettings dir("[City]\nName=Rome\nDisplay=Rome\n[Rome]\nAttr=+010000000\n");
    CliRun paris = cli(dir, {"zone", "Paris", "Europe/Paris"});
    ASSERT_EQ(paris.status, kExitOk) << paris.err;
    EXPECT_EQ(paris.out, "Created Paris from Europe/Paris: Attr +010010100, Rule 14002020040090300\n");
    CliRun santiago = cli(dir, {"zone", "Santiago", "America/Santiago"});
    ASSERT_EQ(santiago.status, kExitOk);
    EXPECT_NE(santiago.err.find("No weekday rule"), std::string::npos);
    CliRun again = cli(dir, {"zone", "paris", "Europe/Paris"});
    EXPECT_EQ(again.out.rfind("Updated Paris from", 0), 0u);
    EXPECT_EQ(cli(dir, {"cities"}).out.substr(0, 20), "Rome\t+010000000\t\nPar");

    std::string file = dir.read();
    file.replace(file.find("Display=Rome"), 12, "Display=Rome,Paris,Santiago");
    dir.write(file);
    const std::pair<const char*, const char*> cases[] = {
        {"2026-03-29T00:59:59Z", "01\tRome\t2026-03-29 01:59\n02\tParis\t2026-03-29 01:59\n03\tSantiago\t2026-03-28 21:59\n"},
        {"2026-03-29T01:00:00Z", "01\tRome\t2026-03-29 02:00\n02\tParis\t2026-03-29 03:00\n03\tSantiago\t2026-03-28 22:00\n"},
        {"2026-04-05T02:59:59Z", "01\tRome\t2026-04-05 03:59\n02\tParis\t2026-04-05 04:59\n03\tSantiago\t2026-04-04 23:59\n"},
        {"2026-04-05T03:00:00Z", "01\tRome\t2026-04-05 04:00\n02\tParis\t2026-04-05 05:00\n03\tSantiago\t2026-04-04 23:00\n"},
    };
    for (const auto& [time, expected] : cases) {
        CliRun run = cli(dir, {"preview", "--at", time});
        EXPECT_EQ(run.status, kExitOk);
        EXPECT_EQ(run.out, expected) << time;
    }
    EXPECT_EQ(cli(dir, {"preview"}).out.substr(0, 25), "01\tRome\t2026-12-13 15:05\n");
}

TEST(ZoneCli, CheckExitsOneOnDifferencesUntilTaken) {
    test::TempSettings dir;
    ASSERT_EQ(cli(dir, {"check"}).status, kExitOk);
    ASSERT_EQ(cli(dir, {"zone", "New York", "America/New_York"}).status, kExitOk);
    CliRun clean = cli(dir, {"check"});
    EXPECT_EQ(clean.status, kExitOk);
    EXPECT_EQ(clean.out, "");

    std::string file = dir.read();
    file.replace(file.find("2030=0310020011030200"), 21, "2030=0309020011030200");
    dir.write(file);
    CliRun differs = cli(dir, {"check"});
    EXPECT_EQ(differs.status, 1);
    EXPECT_EQ(differs.out, "New York\tAmerica/New_York\t2030\t0309020011030200\t0310020011030200\n");
    CliRun take = cli(dir, {"check", "--take"});
    EXPECT_EQ(take.status, kExitOk);
    EXPECT_NE(take.out.find("Took the zone's values for New York"), std::string::npos);
    EXPECT_EQ(cli(dir, {"check"}).status, kExitOk);
}

TEST(ZoneCli, UsageErrors) {
    test::TempSettings dir;
    const std::vector<std::vector<std::string>> cases = {
        {"zone", "Paris"},
        {"zone", "Paris", "Europe/Lyon"},
        {"zone", "A,B", "Europe/Paris"},
        {"preview", "--at"},
        {"preview", "--at", "2026-02-30T00:00:00Z"},
        {"preview", "--at", "2026-03-29 01:00:00"},
        {"check", "--fix"},
    };
    for (const auto& args : cases) {
        CliRun run = cli(dir, args);
        EXPECT_EQ(run.status, kExitUsage) << args.back();
        EXPECT_FALSE(run.err.empty());
    }
    EXPECT_FALSE(dir.exists());
}

TEST(ZoneCli, HelpListsTheCommands) {
    const std::string help = cliHelp("");
    for (const char* command : {"zone CITY ZONE", "preview [--at", "check [--take]"})
        EXPECT_NE(help.find(command), std::string::npos) << command;
}
