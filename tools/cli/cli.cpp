// The run of quorlane-cli: the options for the whole run, then the command
// from commandTable(), on the settings file chosen.

#include "cli.h"

#include <ostream>
#include <system_error>

#include "cli_command.h"
#include "cli_help.h"
#include "cli_options.h"
#include "journal_stream.h"
#include "profile.h"
#include "terminal_text.h"

namespace quorlane {
namespace {

// A settings file named on the command line must exist; any file must be
// readable (a missing per-user file reads as all defaults).
std::string settingsProblem(const SettingsLocation& location) {
    std::error_code ec;
    if (location.source == SettingsLocation::Source::Named && !std::filesystem::exists(location.path, ec) && !ec)
        return location.path.string() + ": no such file";
    const std::string problem = settingsFileProblem(location);
    return problem.empty() ? problem : problem + "\n" + kOtherSettingsFileHint;
}

// One clock: `command` on the settings file at `location`.
int runOnSettingsFile(const SettingsLocation& location, const GlobalOptions& options, const Command& command,
                      const Arguments& arguments, CliEnv& env, const TerminalText& terminal) {
    Profile profile(location.path);
    location.prepare(profile);
    profile.setCodePage(options.codePage);
    // The whole command reads one state of the file.
    Profile::View view(profile);
    if (const std::string problem = profile.encodingProblem(); !problem.empty())
        env.err << "quorlane-cli: warning: " << problem << '\n';
    ClockContext context{env, terminal, profile, options.device};
    return std::get<ClockHandler>(command.handler)(context, arguments);
}

int runCliIn(const std::vector<std::string>& args, CliEnv& env, const TerminalText& terminal) {
    const std::optional<GlobalOptions> options = parseGlobalOptions(args, env.err);
    if (!options) return kExitUsage;
    const SettingsLocation location = chooseSettingsFile(options->settings, env.settingsPlaces);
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
    // A command that needs no settings file runs even when the file cannot be read.
    if (!command || command->needsSettingsFile()) {
        if (std::string problem = settingsProblem(location); !problem.empty()) {
            env.err << "quorlane-cli: " << problem << '\n';
            return kExitUsage;
        }
    }
    if (!command) return usageError(env.err, "unknown command '" + name + "'");
    const std::optional<Arguments> arguments = parseArguments(*command, words);
    if (!arguments) return usageError(env.err, "wrong arguments for '" + name + "'");
    if (!command->needsSettingsFile())
        return std::get<PlainHandler>(command->handler)(RunContext{env, *options, location}, *arguments);
    return runOnSettingsFile(location, *options, *command, *arguments, env, terminal);
}

}  // namespace

namespace {

// `env` writing to other streams.
CliEnv withStreams(const CliEnv& env, std::ostream& out, std::ostream& err) {
    return {out, err, env.settingsPlaces, env.clock, env.makePort, env.waiter, env.listPorts, env.terminalCodeset,
            env.historyFile, env.stderrIsJournal};
}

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
