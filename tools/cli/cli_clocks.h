#pragma once
// Running a command on the clocks of a run: one settings file at a time, each
// with its own output streams; with several clocks, each line a clock's
// command prints starts with its name, and the run's exit status is the worst
// of theirs (exitSeverity).

#include <string>

#include "cli_command.h"

namespace quorlane {

class TerminalText;
struct CliEnv;
struct GlobalOptions;
struct SettingsLocation;

// How bad an exit status is, one order for a run of several clocks and for
// upkeep's steps (the help says it): a cancel by a signal (128 + its number),
// then 3 the port failed, 1 not acknowledged, 2 usage or input, 4 the host
// clock, 5 a city needs the operator, 0. A port failure is not hidden by
// news that is less grave.
int exitSeverity(int status);
// The worse of two exit statuses by exitSeverity.
int worseStatus(int a, int b);
// Whether a clock's exit status ends a run on several clocks: its command
// was cancelled (by SIGINT or SIGTERM), so the run is.
bool endsTheRun(int status);

// Why the settings file at `location` cannot serve, with the hint to name
// another, or empty.
std::string settingsProblem(const SettingsLocation& location);

// Runs `handler` on the settings file at `location`. A non-empty `prefix`
// ("studio: ") starts each line the command prints, and the file is checked
// first (one of several clocks may fail alone).
int runOnSettingsFile(const SettingsLocation& location, const std::string& prefix, ClockHandler handler,
                      const Arguments& arguments, const GlobalOptions& options, CliEnv& env, const TerminalText& terminal);

// `command` on every clock of `context` in turn, each line prefixed by the
// clock's name, or in the command's own way when it has one for several
// clocks. A cancelled clock ends the run and says which clocks did not run.
int runOnClocks(ClocksContext& context, const Command& command, const Arguments& arguments);

// `handler` on every clock of `context` in turn, as runOnClocks does for a
// command that has no way of its own.
int runOnEachClock(ClocksContext& context, ClockHandler handler, const Arguments& arguments);

// The prefix of the lines of a clock, or of several that one command serves: "studio: ", "studio, hall: ".
std::string clockPrefix(const std::string& names);

}  // namespace quorlane
