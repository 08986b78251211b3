#include "cli_help.h"

#include <algorithm>
#include <ostream>

#include "cli.h"
#include "cli_command.h"
#include "cli_options.h"
#include "link_durations.h"
#include "settings_location.h"

namespace quorlane {
namespace {

const char* const kUsageHead =
    "Usage: quorlane-cli [--settings FILE]... [--clocks FOLDER] [--device PORT] [--codepage N]\n"
    "                    COMMAND [ARGUMENTS]\n"
    "\n"
    "Prepares and loads the multi-city clock without a window, from the same settings\n"
    "file as the window (see the end of this help; --settings FILE names another).\n"
    "Several clocks: one settings file is one clock, named by its file name without\n"
    ".ini. --settings may be given more than once, and --clocks FOLDER takes every\n"
    "*.ini file in FOLDER, sorted by name. The command then runs on each clock in\n"
    "turn, and every line it prints starts with the clock's name (\"studio: \").\n"
    "sync sends one time-set message per port, for all the clocks on that line;\n"
    "help, ports and history --all run once; status reports on all in one.\n"
    "--device PORT uses that port for this run instead of the configured one: a serial\n"
    "device (/dev/ttyUSB0), or a network serial server as rfc2217://HOST:PORT or\n"
    "tcp://HOST:PORT.\n"
    "--codepage N reads the settings file in Windows code page N (874, 1250 to 1258,\n"
    "932, 936, 949, 950, or 65001 for UTF-8), whatever the file names or its bytes\n"
    "suggest; names written go into the file in that code page too.\n"
    "\n"
    "Commands:\n";

const char* const kUsageTail =
    "\n"
    "Exit status: 0 success; 1 the clock did not acknowledge (for check: something\n"
    "needs attention); 2 bad usage or input (unknown city, a settings file that cannot\n"
    "be read or written); 3 the port could not be opened or failed; 4 sync\n"
    "--require-synced (or upkeep --require-synced) found this computer's clock not\n"
    "synchronised (or could not tell); 5 upkeep did its work, but a city needs the\n"
    "operator; 130 or 143 send, sync, format or upkeep was cancelled by SIGINT\n"
    "(Ctrl-C) or SIGTERM. status exits as a monitoring plugin: 0 OK, 1 WARNING,\n"
    "2 CRITICAL, 3 UNKNOWN (of several clocks the worst: CRITICAL, UNKNOWN, WARNING).\n"
    "With several clocks (and for upkeep's steps) any other command's status is the\n"
    "worst of theirs, from worst to least: 130 or 143, 3, 1, 2, 4, 5, 0; a clock\n"
    "cancelled by a signal ends the run there, with its status.\n"
    "\n"
    "Under systemd, when standard error goes to the journal, warnings and errors\n"
    "carry its priorities (journalctl -p warning finds them).\n"
    "\n"
    "Keeping the clock's time right from a timer: the package installs systemd units,\n"
    "none enabled, that run as the system user quorlane in a sandbox:\n"
    "quorlane-upkeep.timer and .path (daily, and when the time-zone data changes) run\n"
    "'upkeep' on /etc/quorlane/Setting.ini, quorlane-upkeep@NAME on\n"
    "/etc/quorlane/NAME.ini; quorlane-sync.timer and quorlane-sync@NAME.timer set the\n"
    "time hourly. For example: systemctl enable --now quorlane-upkeep@studio.timer\n"
    "Their history is /var/lib/quorlane/history.jsonl. Your own settings: systemctl\n"
    "--user enable --now quorlane-upkeep.timer quorlane-upkeep.path\n"
    "cron (every hour): 0 * * * * /usr/bin/quorlane-cli sync\n";

// Said by every command that talks to the clock.
const char* const kCancelHelp =
    "  Ctrl-C (SIGINT) or SIGTERM stops it after the message in flight: the port is\n"
    "  closed, nothing is stored, \"Cancelled\" is printed and the exit status is 130\n"
    "  (SIGINT) or 143 (SIGTERM).\n";

// Every line of `text` indented by two blanks, as under "Commands:".
std::string indented(const std::string& text) {
    std::string out;
    for (std::size_t at = 0, next; at < text.size(); at = next) {
        next = std::min(text.find('\n', at), text.size() - 1) + 1;
        out += "  " + text.substr(at, next - at);
    }
    return out;
}

}  // namespace

std::string cliHelp(const std::string& command) {
    if (!command.empty()) {
        const Command* found = findCommand(command);
        return found ? synopsis(*found) + "\n" + found->description : std::string();
    }
    std::string text = kUsageHead;
    for (const Command& c : commandTable()) text += indented(synopsis(c) + "\n" + c.description);
    return text + kUsageTail;
}

std::string fullHelp(const SettingsLocation& location, int codePage) {
    return cliHelp("") + "\n" + settingsHelpText(location, codePage);
}

int helpCommand(const RunContext& context, const Arguments& arguments) {
    if (arguments.words.empty()) {
        context.env.out << fullHelp(context.location, context.options.codePage);
        return kExitOk;
    }
    const std::string& name = arguments.words[0];
    const std::string text = cliHelp(name);
    if (text.empty()) {
        context.env.err << "quorlane-cli: unknown command '" << name << "'\n";
        return kExitUsage;
    }
    context.env.out << text;
    return kExitOk;
}

std::string citiesHelp() {
    return "  Lists every city in the order it was added: name, Attr, Rule (tab-separated).\n";
}

std::string displayHelp() { return "  Lists the cities the clock shows, in slot order, one per line.\n"; }

std::string tableHelp() { return "  Shows the city's ten-year DST table as the window does: year, start, end.\n"; }

std::string applyRuleHelp() { return "  Recomputes the city's ten year entries from its rule, as Add and Edit do.\n"; }

std::string messagesHelp() {
    return "  Prints every message Send would transmit now, one per line; opens no port.\n"
           "  A shown city whose DST dates run out within the ten years gets a warning.\n";
}

std::string sendHelp() {
    return "  Loads the clock: clears its memory, then sends ten years of DST dates for every shown city.\n"
           "  A shown city whose DST dates run out within the ten years gets a warning.\n" +
           sendTimingHelp() + kCancelHelp;
}

std::string syncHelp() {
    return std::string("  Sets the clock's time from this computer's clock (UTC). It waits for the next\n"
                       "  whole second (at most one; one more when this computer was too busy to wake in\n"
                       "  time) and sends the time so that it has arrived as that second begins.\n"
                       "  Warns when this computer's clock is not synchronised (NTP);\n"
                       "  with --require-synced it then sends nothing and exits with status 4, as it\n"
                       "  does when the clock's state cannot be told.\n"
                       "  With several clocks, one message goes to each port: every clock on that line\n"
                       "  takes it (clocks sharing an RS-485 line differ only by device number). Its\n"
                       "  lines start with the names of all the clocks it served.\n") +
           kCancelHelp;
}

std::string formatHelp() {
    return std::string("  Sets the clock's display format; sent and stored only when it changes and\n"
                       "  only when the clock acknowledges it.\n") +
           kCancelHelp;
}

std::string zoneHelp() {
    return "  Creates the city (or updates it, keeping its place in the lists) from a time zone\n"
           "  such as Europe/Paris: offset, DST advance, rule and ten year entries, as the\n"
           "  city editor's Zone... does. When no weekday rule fits the zone's dates, the year\n"
           "  entries come from the zone's transitions and a note says so.\n";
}

std::string previewHelp() {
    return "  Shows what the clock displays now (or at the given UTC time) for every shown city:\n"
           "  slot, name and date and time as YYYY-MM-DD HH:MM, tab-separated, in 24-hour form.\n";
}

std::string checkHelp() {
    return "  Checks every city that applies DST or follows a time zone over the ten years\n"
           "  Send transmits: years with no DST dates, and what differs from the zone now.\n"
           "  One line each: city, source (zone, \"rule\" or \"-\"), year (or Attr), stored\n"
           "  value (\"missing\" when none), the value to take, tab-separated. Exit status 0\n"
           "  when nothing needs attention, 1 otherwise. --take writes the zone's values\n"
           "  for a city taken from a zone and fills the missing years of a city that uses\n"
           "  its rule from that rule; a city with neither is named with what to do.\n";
}

std::string upkeepHelp() {
    return std::string(
               "  Keeps the clock right without an operator (what a daily timer runs). In one run:\n"
               "  1. what 'check --take' does, under the settings file's lock: cities taken from a\n"
               "     zone take its values, cities that use their rule get their missing years;\n"
               "  2. Send, when the clock's load is not known to match what Send would transmit\n"
               "     now: the history holds no acknowledged Send to this clock (settings file, port\n"
               "     and device number), the last one was cancelled or failed, or its messages\n"
               "     differ from today's (new dates, a new year, the Display list or a city changed);\n"
               "  3. Sync, unless --no-sync.\n"
               "  With --require-synced, a computer clock that is not synchronised (or whose\n"
               "  state cannot be told) gets nothing sent to the clock, neither Send nor Sync.\n"
               "  One line sums up what it did: on standard output when all went well, else on\n"
               "  standard error. Exit status: 0 done; 5 done, but a city needs the operator (DST\n"
               "  dates that neither a zone nor a rule can fill); 4 --require-synced found this\n"
               "  computer's clock not synchronised; 2 the settings file could not be changed;\n"
               "  1 the clock did not acknowledge every message of the Send; 3 the port could not\n"
               "  be opened or failed; 130 or 143 cancelled. Of several, the worst, in the order\n"
               "  of 'quorlane-cli --help': the last in this list.\n") +
           kCancelHelp;
}

std::string historyHelp() {
    return "  Shows what device commands (Send, Sync, format, upkeep; from the window, its\n"
           "  timer or the command line) did with the settings file in use (--all: with any),\n"
           "  newest last: the last 20 records, or the last N (-n 0: all). One line each,\n"
           "  tab-separated: UTC time, the settings file (with --all), command, outcome\n"
           "  (acknowledged, sent, cancelled, failed) and details: messages acknowledged of\n"
           "  how many, what failed and why, the port and device number. --json prints the\n"
           "  records as stored, one JSON object a line. The history is kept in\n"
           "  $XDG_STATE_HOME/quorlane/history.jsonl (normally ~/.local/state/quorlane/), or\n"
           "  in $STATE_DIRECTORY/history.jsonl under a systemd service with StateDirectory=.\n";
}

std::string portsHelp() {
    return "  Lists this machine's serial ports, one per line, tab-separated: the device (its\n"
           "  stable /dev/serial/by-id name where there is one), the Com numbers that name it\n"
           "  ([Ports] COMn, or /dev/ttyS(n-1) by default; - for none), description, maker,\n"
           "  serial number, and why this user may not open it (empty when they may).\n"
           "  To use a port as Com n, put COMn=DEVICE under [Ports], or pick the port\n"
           "  in the window's Option. With several clocks the list is given once, the\n"
           "  second column naming each clock's number: studio:COM1,hall:COM1.\n";
}

std::string helpHelp() { return "  Shows this help, or the help of one command.\n"; }

}  // namespace quorlane
