// history: what device commands did to the clock, newest last.

#include <algorithm>
#include <charconv>
#include <ostream>

#include "cli.h"
#include "cli_clocks.h"
#include "cli_options.h"
#include "clock_list.h"
#include "cli_command.h"
#include "command_history.h"
#include "history_file.h"
#include "history_text.h"
#include "profile.h"

namespace quorlane {
namespace {

constexpr std::size_t kShownByDefault = 20;

// -n N: a count of 0 or more (0 shows every record), or nothing when it is not one.
std::optional<std::size_t> countOf(const Arguments& arguments) {
    // A missing -n means the default of 20. from_chars must consume the whole text, so 5x, -1 and
    // an empty value are all refused, as is a number too large for size_t.
    const std::string* given = arguments.value("-n");
    if (!given) return kShownByDefault;
    std::size_t count = 0;
    const auto [end, error] = std::from_chars(given->data(), given->data() + given->size(), count);
    if (error != std::errc() || end != given->data() + given->size()) return std::nullopt;
    return count;
}

void printLine(std::ostream& out, const HistoryRecord& r, bool withSettings) {
    out << formatRecordTimeFull(r.time) << '\t';
    // The settings column appears only with --all, when records of different files are mixed.
    if (withSettings) out << r.clock.settings << '\t';
    out << recordCommandName(r.command) << '\t' << recordOutcomeText(r) << '\t' << recordDetails(r) << '\n';
}

int showHistory(ClockContext& context, const Arguments& arguments) {
    const std::optional<std::size_t> count = countOf(arguments);
    // count is empty only when -n was given, so its value is there to quote.
    if (!count) return usageError(context.env.err, "-n takes a number of records, not '" + *arguments.value("-n") + "'");
    const bool all = arguments.has("--all");
    const std::string file = context.env.historyFile.string();
    HistoryRead read = HistoryFile(context.env.historyFile).read();
    read.records = withoutEndedStarts(std::move(read.records));
    // A read error ends the command with the usage status, while skipped lines only warn and the
    // readable records are still shown.
    if (!read.error.empty()) {
        context.env.err << "quorlane-cli: " << read.error << '\n';
        return kExitUsage;
    }
    if (read.skipped > 0) context.env.err << "warning: " << skippedLinesText(file, read.skipped) << '\n';

    // Records are matched to this clock by the settings key of its profile; --all keeps every
    // record.
    const std::string settings = clockKeyOf(context.profile).settings;
    std::vector<const HistoryRecord*> shown;
    for (const HistoryRecord& r : read.records)
        if (all || r.clock.settings == settings) shown.push_back(&r);
    // Keeps the newest N: with 35 matching records and -n 20, the first 15 are dropped; -n 0 keeps
    // them all.
    if (*count > 0 && shown.size() > *count) shown.erase(shown.begin(), shown.end() - std::ptrdiff_t(*count));
    // An empty result is reported on standard error and still exits successfully.
    if (shown.empty())
        context.env.err << "No device command is recorded in " << file << (all ? "" : " for " + settings) << ".\n";
    for (const HistoryRecord* r : shown) {
        // --json prints each record as stored instead of the tab-separated line.
        if (arguments.has("--json")) context.env.out << toJsonLine(*r) << '\n';
        else printLine(context.env.out, *r, all);
    }
    return kExitOk;
}

// With several clocks and --all, the history is read once through the first clock's settings file
// with no clock prefix; without --all, each clock shows its own records.
int historyOfClocks(ClocksContext& context, const Arguments& arguments) {
    // Every record of every settings file is one list, shown once.
    if (arguments.has("--all"))
        return runOnSettingsFile(context.clocks.front().location, "", showHistory, arguments, context.options,
                                 context.env, context.terminal);
    return runOnEachClock(context, showHistory, arguments);
}

}  // namespace

// history --all runs once however many clocks are given; without --all, severalClocks runs it per
// clock.
Command historyCommand() {
    return {.name = "history",
            .arguments = {Argument::flagWithValue("-n", "N"), Argument::flag("--json"), Argument::flag("--all")},
            .description =
                "  Shows what device commands (Send, Sync, format, upkeep; from the window, its\n"
                "  timer or the command line) did with the settings file in use (--all: with any),\n"
                "  newest last: the last 20 records, or the last N (-n 0: all). One line each,\n"
                "  tab-separated: UTC time, the settings file (with --all), command, outcome\n"
                "  (acknowledged, sent, cancelled, failed) and details: messages acknowledged of\n"
                "  how many, what failed and why, the port and device number. --json prints the\n"
                "  records as stored, one JSON object a line. The history is kept in\n"
                "  $XDG_STATE_HOME/quorlane/history.jsonl (normally ~/.local/state/quorlane/), or\n"
                "  in $STATE_DIRECTORY/history.jsonl under a systemd service with StateDirectory=.\n",
            .handler = showHistory,
            .severalClocks = historyOfClocks,
            .onSeveralClocks = "history --all runs once"};
}

}  // namespace quorlane
