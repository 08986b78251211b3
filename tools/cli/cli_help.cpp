/*
 * Builds quorlane-cli's help from fixed paragraphs plus text taken from commandTable(). The
 * several-clocks note gathers each command's onSeveralClocks remark, the command list gives each
 * command's synopsis and help indented by two blanks, and the exit-status paragraph names the
 * cancellable commands. Generated paragraphs are wrapped to kUsageWidth; the fixed ones are
 * already broken into lines. cliHelp with a command name returns only that command's text, and
 * fullHelp adds the description of the settings file.
 */
#include "cli_help.h"

#include <algorithm>
#include <ostream>

#include "cli.h"
#include "cli_command.h"
#include "cli_options.h"
#include "key_help.h"
#include "settings_location.h"

namespace quorlane {
namespace {

const char* const kUsageHead =
    "Usage: quorlane-cli [--settings FILE]... [--clocks FOLDER] [--device PORT] [--codepage N]\n"
    "                    COMMAND [ARGUMENTS]\n"
    "\n"
    "Prepares and loads the multi-city clock without a window, from the same settings\n"
    "file as the window (see the end of this help; --settings FILE names another).\n";

// What the global options do, after how a run on several clocks goes.
const char* const kUsageOptions =
    "--device PORT uses that port for this run instead of the configured one: a serial\n"
    "device (/dev/ttyUSB0), or a network serial server as rfc2217://HOST:PORT or\n"
    "tcp://HOST:PORT.\n"
    "--codepage N reads the settings file in Windows code page N (874, 1250 to 1258,\n"
    "932, 936, 949, 950, or 65001 for UTF-8), whatever the file names or its bytes\n"
    "suggest; names written go into the file in that code page too.\n"
    "\n"
    "Commands:\n";

// What follows the exit status.
const char* const kUsageTail =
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

// The usage's width: a paragraph made from the table is wrapped within it.
constexpr int kUsageWidth = 80;

// "a, b or c".
std::string eitherOf(const std::vector<std::string>& names) {
    std::string text;
    // For {"send", "sync", "upkeep"} this gives "send, sync or upkeep". A single name stands
    // alone, and an empty list gives an empty string.
    for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

// How a run on several clocks goes, with what each command that does not
// simply run on each clock in turn says of itself.
std::string severalClocksText() {
    std::string text =
        "Several clocks: one settings file is one clock, named by its file name without .ini. --settings may be "
        "given more than once, and --clocks FOLDER takes every *.ini file in FOLDER, sorted by name. The command then "
        "runs on each clock in turn, and every line it prints starts with the clock's name (\"studio: \").";
    std::string exceptions;
    // Commands with an empty onSeveralClocks add nothing. The remarks are joined with "; " and
    // closed with one period, and when there are none only the first paragraph is returned.
    for (const Command& c : commandTable())
        if (!c.onSeveralClocks.empty()) exceptions += (exceptions.empty() ? "" : "; ") + c.onSeveralClocks;
    return wrapWords(text, 0, kUsageWidth) + "\n" +
           (exceptions.empty() ? "" : wrapWords(exceptions + ".", 0, kUsageWidth) + "\n");
}

std::string exitStatusText() {
    // The cancellable names are collected in table order, so the exit-status text lists them in
    // the same order as the help.
    std::vector<std::string> cancellable;
    for (const Command& c : commandTable())
        if (c.cancellable) cancellable.push_back(c.name);
    const std::string text =
        "Exit status: 0 success; 1 the clock did not acknowledge (for check: something needs attention); 2 bad usage "
        "or input (unknown city, a settings file that cannot be read or written); 3 the port could not be opened or "
        "failed; 4 sync --require-synced (or upkeep --require-synced) found this computer's clock not synchronised (or "
        "could not tell); 5 upkeep did its work, but a city needs the operator; 130 or 143 " +
        eitherOf(cancellable) +
        " was cancelled by SIGINT (Ctrl-C) or SIGTERM. status exits as a monitoring plugin: 0 OK, 1 WARNING, "
        "2 CRITICAL, 3 UNKNOWN (of several clocks the worst: CRITICAL, UNKNOWN, WARNING). With several clocks (and "
        "for upkeep's steps) any other command's status is the worst of theirs, from worst to least: 130 or 143, 3, 1, "
        "2, 4, 5, 0; a clock cancelled by a signal ends the run there, with its status.";
    return wrapWords(text, 0, kUsageWidth) + "\n";
}

// Every line of `text` indented by two blanks, as under "Commands:".
std::string indented(const std::string& text) {
    std::string out;
    for (std::size_t at = 0, next; at < text.size(); at = next) {
        // next is one past the next newline, or the end of the text when none is left: npos is
        // clamped to size minus one. For "a\nb", the first pass takes "a\n" (next = 2) and the
        // second takes "b" (next = 3), so a last line without a newline gets none added. Empty
        // text gives empty output.
        next = std::min(text.find('\n', at), text.size() - 1) + 1;
        out += "  " + text.substr(at, next - at);
    }
    return out;
}

}  // namespace

// An empty name asks for the whole usage. An unknown name gives an empty string, which the caller
// must treat as an unknown command.
std::string cliHelp(const std::string& command) {
    if (!command.empty()) {
        const Command* found = findCommand(command);
        return found ? synopsis(*found) + "\n" + found->help() : std::string();
    }
    std::string text = kUsageHead + severalClocksText() + kUsageOptions;
    // Each command's block is its synopsis line, then its help, with every line indented to sit
    // under "Commands:".
    for (const Command& c : commandTable()) text += indented(synopsis(c) + "\n" + c.help());
    return text + "\n" + exitStatusText() + kUsageTail;
}

// This is the only path that reads the settings file, to describe its encoding, so the plain usage
// from cliHelp never touches it.
std::string fullHelp(const SettingsLocation& location, int codePage) {
    return cliHelp("") + "\n" + settingsHelpText(location, codePage);
}

}  // namespace quorlane
