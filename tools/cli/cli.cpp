// The run of quorlane-cli: the options for the whole run, then the command
// from commandTable(), on the settings file chosen or on each of the clocks
// named.

#include "cli.h"

#include <ostream>

#include "cli_clocks.h"
#include "cli_command.h"
#include "cli_help.h"
#include "cli_options.h"
#include "clock_list.h"
#include "journal_stream.h"
#include "terminal_text.h"

namespace quorlane {
namespace {

int runCliIn(const std::vector<std::string>& args, CliEnv& env, const TerminalText& terminal) {
    const std::optional<GlobalOptions> options = parseGlobalOptions(args, env.err);
    if (!options) return kExitUsage;
    const ClockChoice choice = chooseClocks(*options, env.settingsPlaces);
    // The help names the first clock's file (the one chosen when none is named).
    const SettingsLocation location =
        choice.clocks.empty() ? chooseSettingsFile(std::nullopt, env.settingsPlaces) : choice.clocks.front().location;
    if (options->help) {
        env.out << fullHelp(location, options->codePage);
        return kExitOk;
    }
    if (!options->badOption.empty()) {
        env.err << "quorlane-cli: unknown or incomplete option '" << options->badOption
                << "'\nRun 'quorlane-cli --help' for usage.\n";
        return kExitUsage;
    }
    if (options->words.empty()) {
        env.err << fullHelp(location, options->codePage);
        return kExitUsage;
    }
    const std::string& name = options->words.front();
    const std::vector<std::string> words(options->words.begin() + 1, options->words.end());
    const Command* command = findCommand(name);
    // A command that needs no settings file runs even when the file cannot be
    // read; of several clocks, one that cannot be read fails alone.
    if (!command || command->needsSettingsFile()) {
        std::string problem = choice.problem;
        if (problem.empty() && !options->severalClocks()) problem = settingsProblem(location);
        // status answers a monitoring system, which wants its UNKNOWN and its
        // first line for a file it cannot read, as for one of several clocks.
        if (!problem.empty() && choice.problem.empty() && command && command->name == "status" &&
            command->severalClocks) {
            const std::optional<Arguments> arguments = parseArguments(*command, words);
            if (!arguments) return usageError(env.err, "wrong arguments for '" + name + "'");
            const std::vector<ClockFile> one{{clockName(location.path), location}};
            ClocksContext clocks{env, terminal, *options, one};
            return command->severalClocks(clocks, *arguments);
        }
        if (!problem.empty()) {
            env.err << "quorlane-cli: " << problem << '\n';
            return kExitUsage;
        }
    }
    if (!command) return usageError(env.err, "unknown command '" + name + "'");
    const std::optional<Arguments> arguments = parseArguments(*command, words);
    if (!arguments) return usageError(env.err, "wrong arguments for '" + name + "'");
    if (!command->needsSettingsFile())
        return std::get<PlainHandler>(command->handler)(RunContext{env, *options, location}, *arguments);
    if (!options->severalClocks())
        return runOnSettingsFile(location, "", std::get<ClockHandler>(command->handler), *arguments, *options, env,
                                 terminal);
    ClocksContext clocks{env, terminal, *options, choice.clocks};
    return runOnClocks(clocks, *command, *arguments);
}

}  // namespace

CliEnv withStreams(const CliEnv& env, std::ostream& out, std::ostream& err) {
    return {out, err, env.settingsPlaces, env.clock, env.makePort, env.waiter, env.listPorts, env.terminalCodeset,
            env.historyFile, env.stderrIsJournal, env.recorded};
}

namespace {

int runCliWithStreams(const std::vector<std::string>& args, CliEnv& env) {
    const TerminalText terminal(env.terminalCodeset);
    if (terminal.isUtf8()) return runCliIn(args, env, terminal);
    // Everything printed goes out in the terminal's encoding.
    TerminalStream out(env.out, terminal), err(env.err, terminal);
    CliEnv converted = withStreams(env, out, err);
    return runCliIn(args, converted, terminal);
}

}  // namespace

int runCli(const std::vector<std::string>& args, CliEnv& env) {
    if (!env.stderrIsJournal) return runCliWithStreams(args, env);
    JournalStream err(env.err);
    CliEnv journal = withStreams(env, env.out, err);
    return runCliWithStreams(args, journal);
}

}  // namespace quorlane
