#pragma once
// quorlane-cli: the window's work without a window. Every command calls the
// same functions the window calls.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "history_place.h"
#include "port_list.h"
#include "settings_location.h"

namespace quorlane {

class Clock;
class SerialPort;
struct HistoryRecord;
class Waiter;

// Exit status of the command line.
enum ExitCode {
    kExitOk = 0,
    kExitNotAcknowledged = 1,
    kExitUsage = 2,
    kExitPort = 3,
    kExitHostClock = 4,  // sync and upkeep --require-synced: the host clock is not synchronised
    kExitAttention = 5,  // upkeep did what it could; a city needs the operator
    // Cancelled by a signal: 128 + its number, as a shell reports it.
    kExitInterrupted = 130,  // SIGINT
    kExitTerminated = 143,   // SIGTERM
};

// What the command line takes from its surroundings; tests replace parts.
struct CliEnv {
    std::ostream& out;
    std::ostream& err;
    SettingsPlaces settingsPlaces;  // where the settings file is when --settings names none
    const Clock& clock;
    std::function<std::unique_ptr<SerialPort>()> makePort;
    Waiter& waiter;
    PortLister listPorts = listSerialPorts;  // the machine's serial ports, for `ports`
    // The terminal's encoding (nl_langinfo(CODESET)); empty means UTF-8.
    std::string terminalCodeset = {};
    // Where device commands are recorded (history_place.h).
    std::filesystem::path historyFile = defaultHistoryFile();
    // Standard error is the systemd journal: warnings and errors carry its priority prefixes.
    bool stderrIsJournal = false;
    // Told of each record a device command appended to the history (a sync
    // shared by several clocks records it for the others too).
    std::function<void(const HistoryRecord&)> recorded = {};
};

int runCli(const std::vector<std::string>& args, CliEnv& env);

// `env` with its output going to other streams (the terminal's encoding, a clock's prefix).
CliEnv withStreams(const CliEnv& env, std::ostream& out, std::ostream& err);

// The usage text of one command, or of all when `command` is empty.
std::string cliHelp(const std::string& command);

}  // namespace quorlane
