/*
 * Runs a command's handler on one settings file or on each clock of a run, and ranks exit statuses
 * so that a run on several clocks reports the worst. runOnClocks hands the whole list to a
 * command's own several-clocks handler when it has one; otherwise runOnEachClock calls
 * runOnSettingsFile for each clock, with the clock's name as the prefix. runOnSettingsFile checks
 * the file with settingsProblem, then runHandler opens the Profile, holds one View over it and
 * calls the handler. A status above 128 stops the loop, and the clocks left unrun are named on
 * standard error.
 */
#include "cli_clocks.h"

#include <algorithm>
#include <ostream>
#include <system_error>

#include "cli.h"
#include "cli_options.h"
#include "clock_list.h"
#include "prefix_stream.h"
#include "profile.h"

namespace quorlane {

// The rank decides, not the number. For example, worseStatus(kExitUsage, kExitPort) gives 3,
// because rank 5 beats rank 3. An unlisted status ranks 6, and a status above 128 ranks 7, above
// all others.
int exitSeverity(int status) {
    switch (status) {
    case kExitOk: return 0;
    case kExitAttention: return 1;
    case kExitHostClock: return 2;
    case kExitUsage: return 3;
    case kExitNotAcknowledged: return 4;
    case kExitPort: return 5;
    default: return status > 128 ? 7 : 6;  // cancelled by a signal; an unknown status before it
    }
}

// On equal rank the first argument is kept, so the earlier clock's status stands.
int worseStatus(int a, int b) { return exitSeverity(b) > exitSeverity(a) ? b : a; }

bool endsTheRun(int status) { return status > 128; }

std::string settingsProblem(const SettingsLocation& location) {
    // A settings file named on the command line must exist; any file must be
    // readable (a missing per-user file reads as all defaults).
    std::error_code ec;
    // Only a named file that surely does not exist (exists returns false with no error) gets these
    // messages. When exists itself fails, the check falls through to settingsFileProblem.
    if (location.source == SettingsLocation::Source::Named && !std::filesystem::exists(location.path, ec) && !ec) {
        std::error_code linkError;
        // read_symlink succeeds only when the path is itself a link, so only a dangling link names
        // its target.
        const std::filesystem::path target = std::filesystem::read_symlink(location.path, linkError);
        if (!linkError) return location.path.string() + ": a link to " + target.string() + ", which does not exist";
        return location.path.string() + ": no such file";
    }
    const std::string problem = settingsFileProblem(location);
    // The hint is added only to a real problem, so an empty result stays empty.
    return problem.empty() ? problem : problem + "\n" + kOtherSettingsFileHint;
}

std::string clockPrefix(const std::string& names) { return names + ": "; }

namespace {

int runHandler(const SettingsLocation& location, ClockHandler handler, const Arguments& arguments,
               const GlobalOptions& options, CliEnv& env, const TerminalText& terminal) {
    Profile profile(location.path);
    location.prepare(profile);
    profile.setCodePage(options.codePage);
    // The whole command reads one state of the file.
    Profile::View view(profile);
    // The encoding problem is only a warning, and the handler still runs.
    if (const std::string problem = profile.encodingProblem(); !problem.empty())
        env.err << "quorlane-cli: warning: " << problem << '\n';
    ClockContext context{env, terminal, profile, options.device};
    return handler(context, arguments);
}

}  // namespace

int runOnSettingsFile(const SettingsLocation& location, const std::string& prefix, ClockHandler handler,
                      const Arguments& arguments, const GlobalOptions& options, CliEnv& env,
                      const TerminalText& terminal) {
    // An empty prefix skips both the prefixed streams and the file check.
    if (prefix.empty()) return runHandler(location, handler, arguments, options, env, terminal);
    PrefixStream out(env.out, prefix), err(env.err, prefix);
    CliEnv clockEnv = withStreams(env, out, err);
    // The check comes after the prefixed streams are made, so the problem line carries the clock's
    // name. An unreadable clock then fails alone with kExitUsage.
    if (const std::string problem = settingsProblem(location); !problem.empty()) {
        err << "quorlane-cli: " << problem << '\n';
        return kExitUsage;
    }
    return runHandler(location, handler, arguments, options, clockEnv, terminal);
}

int runOnClocks(ClocksContext& context, const Command& command, const Arguments& arguments) {
    if (command.severalClocks) return command.severalClocks(context, arguments);
    return runOnEachClock(context, std::get<ClockHandler>(command.handler), arguments);
}

int runOnEachClock(ClocksContext& context, ClockHandler handler, const Arguments& arguments) {
    int status = kExitOk;
    for (auto clock = context.clocks.begin(); clock != context.clocks.end(); ++clock) {
        const int ran = runOnSettingsFile(clock->location, clockPrefix(clock->name), handler, arguments,
                                          context.options, context.env, context.terminal);
        status = worseStatus(status, ran);
        // For clocks a, b and c where b returns 130, status becomes 130 and the loop stops with "b
        // was cancelled; not run: c". A cancel on the last clock leaves nothing to name, so no
        // message is printed.
        if (!endsTheRun(ran) || clock + 1 == context.clocks.end()) continue;
        std::string rest;
        // The remaining names are joined with ", ".
        for (auto next = clock + 1; next != context.clocks.end(); ++next) rest += (rest.empty() ? "" : ", ") + next->name;
        context.env.err << "quorlane-cli: " << clock->name << " was cancelled; not run: " << rest << '\n';
        break;
    }
    return status;
}

}  // namespace quorlane
