// The table of quorlane-cli's commands: every command in it has its help,
// is listed by --help in table order, is reached by its name, and takes the
// arguments its usage line shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "cli.h"
#include "cli_command.h"
#include "cli_in_process.h"
#include "fixed_clock.h"
#include "temp_settings.h"

using namespace quorlane;
using namespace std::chrono;
using test::CliRun;

namespace {

CliRun cli(const test::TempSettings& dir, const std::vector<std::string>& args) {
    FixedClock clock(sys_days{2026y / December / 13} + 14h + 5min + 9s, hours(8));
    return test::runCliInProcess(dir, args, clock);
}

// The words of a call that fills every argument on the usage line.
std::vector<std::string> fullCall(const Command& command) {
    std::vector<std::string> words{command.name};
    for (const Argument& a : command.arguments) {
        if (a.kind == Argument::Kind::FlagWithOptionalValue) words.push_back(a.name + "=x");
        else if (a.isFlag()) words.push_back(a.name);
        if (a.kind != Argument::Kind::Flag && a.kind != Argument::Kind::FlagWithOptionalValue) words.push_back("x");
    }
    return words;
}

}  // namespace

TEST(CliTable, EveryCommandHasHelpListedInTableOrder) {
    const std::string all = cliHelp("");
    std::set<std::string> names;
    std::size_t previous = 0;
    for (const Command& command : commandTable()) {
        EXPECT_TRUE(names.insert(command.name).second) << command.name << " is in the table twice";
        ASSERT_FALSE(command.description.empty()) << command.name;
        EXPECT_EQ(command.description.back(), '\n') << command.name;
        for (std::size_t at = 0; at < command.description.size(); at = command.description.find('\n', at) + 1)
            EXPECT_EQ(command.description.compare(at, 2, "  "), 0) << command.name << ": a line not indented";

        const std::string help = cliHelp(command.name);
        EXPECT_EQ(help, synopsis(command) + "\n" + command.help());
        const std::size_t listed = all.find("\n  " + synopsis(command) + "\n");
        ASSERT_NE(listed, std::string::npos) << command.name << " is missing from --help";
        EXPECT_GT(listed, previous) << command.name << " is out of table order in --help";
        previous = listed;
    }
    EXPECT_EQ(cliHelp("no-such-command"), "");
}

// What the usage says of several commands at once is made from the table:
// which a signal cancels, and what runs otherwise than on each clock in turn.
TEST(CliTable, UsageNamesWhatTheTableSaysOfItsCommands) {
    std::string all = cliHelp("");
    std::replace(all.begin(), all.end(), '\n', ' ');
    EXPECT_NE(all.find("130 or 143 send, sync, format or upkeep was cancelled by SIGINT"), std::string::npos) << all;
    for (const Command& command : commandTable()) {
        const bool saysCancel = command.help().find("Ctrl-C (SIGINT) or SIGTERM stops it") != std::string::npos;
        EXPECT_EQ(saysCancel, command.cancellable) << command.name;
        if (!command.onSeveralClocks.empty()) {
            EXPECT_NE(all.find(command.onSeveralClocks), std::string::npos) << command.name;
        }
        // A command that runs otherwise on several clocks says so in the usage.
        if (command.severalClocks) {
            EXPECT_FALSE(command.onSeveralClocks.empty()) << command.name;
        }
    }
}

TEST(CliTable, HelpOfEveryCommandPrintsItsText) {
    test::TempSettings dir;
    for (const Command& command : commandTable()) {
        const CliRun run = cli(dir, {"help", command.name});
        EXPECT_EQ(run.status, kExitOk) << command.name;
        EXPECT_EQ(run.out, cliHelp(command.name));
        EXPECT_EQ(run.err, "");
    }
}

// Called with one word too many, every command is found and refuses it (help
// alone ignores extra words); called as its usage line shows, it runs.
TEST(CliTable, EveryCommandIsReachedAndChecksItsArgumentCount) {
    test::TempSettings dir("[City]\nName=Paris\nDisplay=Paris\n[Paris]\nAttr=+010000000\n");
    for (const Command& command : commandTable()) {
        std::vector<std::string> call = fullCall(command);
        const CliRun fitting = cli(dir, call);
        for (const std::string refusal : {"wrong arguments for '", "unknown command '"})
            EXPECT_EQ(fitting.err.find(refusal + command.name + "'"), std::string::npos) << fitting.err;

        call.push_back("extra");
        const CliRun extra = cli(dir, call);
        if (command.ignoresExtraWords) {
            EXPECT_EQ(extra.err.find("wrong arguments for '" + command.name + "'"), std::string::npos) << extra.err;
        } else {
            EXPECT_EQ(extra.status, kExitUsage) << command.name;
            EXPECT_EQ(extra.err, "quorlane-cli: wrong arguments for '" + command.name +
                                     "'\nRun 'quorlane-cli --help' for usage.\n");
        }
    }
}

TEST(CliTable, ArgumentsAreSortedIntoWordsAndFlags) {
    struct Case {
        const char* command;
        std::vector<std::string> words;
        bool fits;
        std::vector<std::string> expectedWords = {};
        std::map<std::string, std::string> expectedFlags = {};
    };
    const Case cases[] = {
        {"cities", {}, true},
        {"table", {}, false},
        {"table", {"Paris"}, true, {"Paris"}},
        {"table", {"--take"}, true, {"--take"}},  // another command's flag is a word here
        {"zone", {"Paris"}, false},
        {"zone", {"Paris", "Europe/Paris"}, true, {"Paris", "Europe/Paris"}},
        {"sync", {"--require-synced"}, true, {}, {{"--require-synced", ""}}},
        {"sync", {"--require-synced", "--require-synced"}, false},
        {"sync", {"now"}, false},
        {"preview", {"--at"}, false},
        {"preview", {"--at", "2026-01-01T00:00:00Z"}, true, {}, {{"--at", "2026-01-01T00:00:00Z"}}},
        {"preview", {"--at", "--at"}, true, {}, {{"--at", "--at"}}},
        {"preview", {"2026-01-01T00:00:00Z", "--at"}, false},
        {"preview", {"--at", "a", "--at", "b"}, false},
        {"check", {"--take", "--take"}, false},
        {"help", {}, true},
        {"help", {"send", "now"}, true, {"send"}},
        // A value of its own after '=', or none.
        {"status", {"--prometheus"}, true, {}, {{"--prometheus", ""}}},
        {"status", {"--prometheus=/run/q.prom"}, true, {}, {{"--prometheus", "/run/q.prom"}}},
        {"status", {"--prometheus="}, false},
        {"status", {"--prometheus", "q.prom"}, false},
        {"status", {"--prometheus", "--prometheus=q.prom"}, false},
        {"status", {"--prometheusx"}, false},
    };
    for (const Case& c : cases) {
        const Command* command = findCommand(c.command);
        ASSERT_NE(command, nullptr) << c.command;
        const std::optional<Arguments> given = parseArguments(*command, c.words);
        ASSERT_EQ(given.has_value(), c.fits) << c.command << " with " << c.words.size() << " words";
        if (!given) continue;
        EXPECT_EQ(given->words, c.expectedWords) << c.command;
        EXPECT_EQ(given->flags, c.expectedFlags) << c.command;
    }
}
