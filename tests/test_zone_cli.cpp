// The command line's zone, preview and check commands, in-process on a
// pinned clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "cli_in_process.h"
#include "no_device.h"
#include "cli.h"
#include "compiled_zones.h"
#include "dst_rule.h"
#include "fixed_clock.h"
#include "made_zones.h"
#include "port.h"
#include "temp_settings.h"
#include "waiter.h"

using namespace quorlane;
using namespace std::chrono;

namespace {

using test::CliRun;

// 13 December 2026, 14:05:09 UTC, on a host at UTC+08:00.
CliRun cli(const test::TempSettings& dir, std::vector<std::string> args) {
    // The clock is pinned at 14:05:09 UTC with the host eight hours ahead, so a preview without
    // --at shows Rome, at +01:00 in December, as 15:05.
    FixedClock clock(sys_days{2026y / December / 13} + 14h + 5min + 9s, hours(8));
    return test::runCliInProcess(dir, args, clock);
}

}  // namespace

TEST(ZoneCli, ZoneThenPreviewAroundTheChange) {
    test::TempSettings dir("[City]\nName=Rome\nDisplay=Rome\n[Rome]\nAttr=+010000000\n");
    // Creating Paris prints its Attr and Rule on stdout. Santiago is still created, but the lack
    // of a fitting weekday rule is reported on stderr.
    CliRun paris = cli(dir, {"zone", "Paris", "Europe/Paris"});
    ASSERT_EQ(paris.status, kExitOk) << paris.err;
    EXPECT_EQ(paris.out, "Created Paris from Europe/Paris: Attr +010010100, Rule 14002020040090300\n");
    CliRun santiago = cli(dir, {"zone", "Santiago", "America/Santiago"});
    ASSERT_EQ(santiago.status, kExitOk);
    EXPECT_NE(santiago.err.find("No weekday rule"), std::string::npos);
    // Lowercase paris finds the existing city, so the message says Updated and keeps the stored
    // spelling.
    CliRun again = cli(dir, {"zone", "paris", "Europe/Paris"});
    EXPECT_EQ(again.out.rfind("Updated Paris from", 0), 0u);
    // The listing is tab-separated. Rome, made without a zone, ends its line with an empty third
    // column before Paris follows.
    EXPECT_EQ(cli(dir, {"cities"}).out.substr(0, 20), "Rome\t+010000000\t\nPar");

    std::string file = dir.read();
    // Twelve is the length of "Display=Rome", so only that value is replaced, putting all three
    // cities on the display in this order.
    file.replace(file.find("Display=Rome"), 12, "Display=Rome,Paris,Santiago");
    dir.write(file);
    // Each pair straddles a change by one second. At 01:00 UTC on 29 March, Paris goes from 01:59
    // to 03:00 while Rome goes from 01:59 to 02:00. At 03:00 UTC on 5 April, Santiago steps back
    // from 23:59 to 23:00.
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
    // Twenty-one is the length of the 2030 key with its entry. Moving the start one day makes
    // Check exit 1 and print the city, zone, year, stored entry and zone's entry, tab-separated.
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

// A city that applies DST but whose years start where they end (the rule of a
// city added without "Use rules") is sent "no DST" for them: Check names those
// years as it names missing ones, Take fills them where a rule is in use, and
// an entry that is no date of its year (29 February 2027 from an old file) is
// named, sent and kept as it stands.
TEST(ZoneCli, CheckNamesYearsWithoutADstPeriodAndDatesThatDoNotExist) {
    const std::string rule = "14002010040090200";
    test::TempSettings dir("[City]\nName=Plain,Ruled,Leap\n[Plain]\nAttr=+010010100\nRule=00000000000000000\n"
                           "[Ruled]\nAttr=+010010100\nRule=" + rule + "\n[Leap]\nAttr=+010010100\nRule=" + rule + "\n");
    for (const char* city : {"Plain", "Ruled", "Leap"}) ASSERT_EQ(cli(dir, {"apply-rule", city}).status, kExitOk);
    std::string file = dir.read();
    const std::string ruled2027 = "2027=" + evaluateRule(rule, 2027);
    // The sections come Plain, Ruled, Leap, and Plain's 2027 entry differs from the rule's, so
    // find hits Ruled and rfind hits Leap. Ruled gets a period that starts where it ends, and Leap
    // gets 29 February, a day 2027 lacks.
    file.replace(file.find(ruled2027), ruled2027.size(), "2027=0101000001010000");
    file.replace(file.rfind(ruled2027), ruled2027.size(), "2027=0229020010310300");
    dir.write(file);
    const std::string before = dir.read();
    const std::string plain2026 = evaluateRule("00000000000000000", 2026);
    // Plain's rule yields a 2026 entry whose start and end halves are equal.
    ASSERT_EQ(plain2026.substr(0, 8), plain2026.substr(8, 8));

    // Check lists Plain's ten years with "-" for the zone and the expected value, plus Ruled's
    // 2027 against its rule: eleven lines. Leap appears only as a warning on stderr.
    CliRun check = cli(dir, {"check"});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find("Plain\t-\t2026\t" + plain2026 + "\t-\n"), std::string::npos) << check.out;
    EXPECT_EQ(std::count(check.out.begin(), check.out.end(), '\n'), 11) << check.out;  // Plain's ten, Ruled's one
    EXPECT_NE(check.out.find("Ruled\trule\t2027\t0101000001010000\t" + evaluateRule(rule, 2027) + "\n"),
              std::string::npos) << check.out;
    EXPECT_NE(check.err.find("Plain has neither a time zone nor a rule to fill 2026 to 2035 from"), std::string::npos)
        << check.err;
    EXPECT_NE(check.err.find("warning: Leap: the DST dates stored for 2027 (0229020010310300) are no date of that year"),
              std::string::npos) << check.err;
    EXPECT_EQ(check.out.find("Leap"), std::string::npos);
    EXPECT_EQ(dir.read(), before);  // nothing refused or changed on reading

    // Take fills Ruled's 2027 from its rule but leaves Leap's entry and Plain's years as they
    // were, so the exit stays 1.
    CliRun take = cli(dir, {"check", "--take"});
    EXPECT_EQ(take.status, 1);  // Plain still needs the operator
    EXPECT_NE(take.out.find("Filled 2027 of Ruled from its rule"), std::string::npos) << take.out;
    const std::string after = dir.read();
    EXPECT_NE(after.find(ruled2027), std::string::npos);
    EXPECT_NE(after.find("2027=0229020010310300"), std::string::npos) << "Take leaves a hand-set entry";
    EXPECT_NE(after.find("2026=" + plain2026), std::string::npos);
}

// TZDIR names the database: a link keeps the name typed, a fixed offset and a
// zone the clock cannot follow in some years are taken, and Check names those
// years without counting them as something to take.
TEST(ZoneCli, ZonesOfTheDatabaseTzdirNames) {
    const test::CompiledZones zones(test::madeZones());
    // TZDIR points at the compiled test zones for as long as tzdir lives.
    const test::ScopedEnv tzdir("TZDIR", zones.dir().string());
    test::TempSettings dir;
    CliRun alias = cli(dir, {"zone", "North", "Test/Alias"});
    ASSERT_EQ(alias.status, kExitOk) << alias.err;
    // The Zone key stores Test/Alias as typed.
    EXPECT_NE(dir.read().find("Zone=Test/Alias\n"), std::string::npos);
    EXPECT_EQ(cli(dir, {"zone", "Three", "Etc/GMT-3"}).out,
              "Created Three from Etc/GMT-3: Attr +030000000, Rule 00000000000000000\n");
    CliRun missing = cli(dir, {"zone", "Paris", "Europe/Paris"});
    // Europe/Paris is looked for only under TZDIR, so it is a usage error carrying the analysis
    // message prefixed with the program name.
    EXPECT_EQ(missing.status, kExitUsage);
    EXPECT_EQ(missing.err, "quorlane-cli: \"Europe/Paris\" is not a time zone known to this system: there is no such "
                           "file in " + zones.dir().string() + ".\n");
    CliRun ramadan = cli(dir, {"zone", "Casablanca", "Test/Ramadan"});
    ASSERT_EQ(ramadan.status, kExitOk);
    EXPECT_NE(ramadan.err.find("Test/Ramadan: The clock will show a wrong time at some point in 2029 to 2033.\n"),
              std::string::npos)
        << ramadan.err;
    // No dates mend Casablanca's wrong years, so Check prints nothing on stdout and exits 0,
    // giving only a warning on stderr.
    CliRun check = cli(dir, {"check"});
    EXPECT_EQ(check.status, kExitOk);
    EXPECT_EQ(check.out, "");
    EXPECT_EQ(check.err, "warning: Casablanca: the clock will show a wrong time at some point in 2029 to 2033, "
                         "whatever dates it is given: in those years Test/Ramadan does not fit one offset, one advance "
                         "and one daylight-saving period a year that runs over the turn of the year as 2026's does.\n");
}

// The database's rule changes under a city taken from it: Check shows the
// years that differ, and Take writes the new dates.
TEST(ZoneCli, CheckFollowsARuleChangedInTheDatabase) {
    const test::CompiledZones zones(test::madeZones());
    const test::ScopedEnv tzdir("TZDIR", zones.dir().string());
    test::TempSettings dir;
    ASSERT_EQ(cli(dir, {"zone", "North", "Test/North"}).status, kExitOk);
    EXPECT_EQ(cli(dir, {"check"}).status, kExitOk);
    // The end moves to the first Sunday on or after 1 November in every year, so Check prints ten
    // lines, the first moving 2026's end from 25 October to 1 November.
    zones.compile(test::madeZones("Nov Sun>=1"));
    CliRun differs = cli(dir, {"check"});
    EXPECT_EQ(differs.status, 1);
    EXPECT_EQ(differs.out.substr(0, differs.out.find('\n') + 1), "North\tTest/North\t2026\t0329020010250300\t0329020011010300\n");
    EXPECT_EQ(std::count(differs.out.begin(), differs.out.end(), '\n'), 10);
    EXPECT_EQ(cli(dir, {"check", "--take"}).status, kExitOk);
    EXPECT_NE(dir.read().find("2026=0329020011010300"), std::string::npos);
    EXPECT_EQ(cli(dir, {"check"}).status, kExitOk);
}

TEST(ZoneCli, UsageErrors) {
    test::TempSettings dir;
    // The cases are a missing zone, an unknown zone, a comma in the name, --at with no value, a
    // date that does not exist, a time without the T and Z form, and an unknown option.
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
    // No case wrote anything, so the settings file was never created.
    EXPECT_FALSE(dir.exists());
}

TEST(ZoneCli, HelpListsTheCommands) {
    // The help text, asked for with an empty topic, must name each command with its arguments.
    const std::string help = cliHelp("");
    for (const char* command : {"zone CITY ZONE", "preview [--at", "check [--take]"})
        EXPECT_NE(help.find(command), std::string::npos) << command;
}
