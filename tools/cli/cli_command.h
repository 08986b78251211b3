#pragma once
// A command of quorlane-cli: its name, the arguments it takes, its help and
// the function that runs it. One table of these (commandTable()) drives the
// help, the argument checks and dispatch.

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quorlane {

class Profile;
class TerminalText;
struct ClockFile;
struct CliEnv;
struct GlobalOptions;
struct SettingsLocation;

// One argument a command takes, as its usage line shows it.
struct Argument {
    enum class Kind {
        Word,           // CITY: must be given
        OptionalWord,   // [COMMAND]: may be given
        Flag,           // [--take]
        FlagWithValue,  // [--at TIME]: the next word is its value
        FlagWithOptionalValue,  // [--prometheus[=FILE]]: the value, if any, after '=' in the same word
    };
    Kind kind;
    std::string name;       // CITY, COMMAND, --take, --at
    std::string valueName;  // FlagWithValue: its value as the usage line writes it

    static Argument word(std::string name) { return {Kind::Word, std::move(name), {}}; }
    static Argument optionalWord(std::string name) { return {Kind::OptionalWord, std::move(name), {}}; }
    static Argument flag(std::string name) { return {Kind::Flag, std::move(name), {}}; }
    static Argument flagWithValue(std::string name, std::string valueName) {
        return {Kind::FlagWithValue, std::move(name), std::move(valueName)};
    }
    static Argument flagWithOptionalValue(std::string name, std::string valueName) {
        return {Kind::FlagWithOptionalValue, std::move(name), std::move(valueName)};
    }
    bool isFlag() const { return kind != Kind::Word && kind != Kind::OptionalWord; }
};

// The words given after a command's name, sorted into its arguments.
struct Arguments {
    std::vector<std::string> words;            // the words that are not flags, in order
    std::map<std::string, std::string> flags;  // each flag given, with its value ("" for a bare flag)

    bool has(const std::string& flag) const { return flags.count(flag) != 0; }
    // The value given with `flag`, or null when the flag is absent.
    const std::string* value(const std::string& flag) const;
};

// What a command that works on a clock has: that clock's settings file and the
// program's surroundings.
struct ClockContext {
    CliEnv& env;
    const TerminalText& terminal;
    Profile& profile;
    const std::string& device;  // --device PORT, or empty for the configured port
};

// What a command that needs no settings file (help) has.
struct RunContext {
    CliEnv& env;
    const GlobalOptions& options;
    const SettingsLocation& location;  // the settings file the help names
};

// What a command that works on several clocks at once has (sync: one
// time-set message per port; ports: one list for all).
struct ClocksContext {
    CliEnv& env;
    const TerminalText& terminal;
    const GlobalOptions& options;
    const std::vector<ClockFile>& clocks;  // in the order the run names them
};

using ClockHandler = int (*)(ClockContext&, const Arguments&);
using PlainHandler = int (*)(const RunContext&, const Arguments&);
using ClocksHandler = int (*)(ClocksContext&, const Arguments&);

// A command is one unit: each is defined in a file of its own under commands/
// (its handler beside it) and named by one row of commandTable().
struct Command {
    std::string name;
    std::vector<Argument> arguments;
    std::string description;  // the help's lines under the usage line, each indented by two blanks
    std::variant<ClockHandler, PlainHandler> handler;
    // Words past the arguments are ignored rather than refused (help only:
    // scripts have always been able to write `help send now`).
    bool ignoresExtraWords = false;
    // How a run on several clocks runs it: null runs it on each clock in
    // turn. (A command that needs no settings file runs once.)
    ClocksHandler severalClocks = nullptr;
    // What the usage says it does on several clocks when not each in turn, a
    // clause with its name ("ports runs once"); empty for each in turn.
    std::string onSeveralClocks = {};
    // SIGINT and SIGTERM cancel it after the message in flight (it talks to
    // the clock): its help says so, and so does the usage's exit status.
    bool cancellable = false;

    bool needsSettingsFile() const { return std::holds_alternative<ClockHandler>(handler); }
    // Its description, with what cancelling it does when it can be cancelled.
    std::string help() const;
};

// Every command, in the order the help lists them.
const std::vector<Command>& commandTable();

// The table entry named `name`, or null.
const Command* findCommand(const std::string& name);

// `words` (what follows the command's name) sorted into the command's
// arguments, or nothing when they do not fit them: a word missing or too
// many, a flag given twice, a flag's value missing.
std::optional<Arguments> parseArguments(const Command& command, const std::vector<std::string>& words);

// The command's usage line: "preview [--at YYYY-MM-DDTHH:MM:SSZ]".
std::string synopsis(const Command& command);

// What every command's errors share.

// "quorlane-cli: WHAT" and where to find the usage; returns kExitUsage.
int usageError(std::ostream& err, const std::string& what);
// A city name as typed in the terminal, as text; empty after reporting that it is not text.
std::string typedName(ClockContext& context, const std::string& typed);
// The stored spelling of a typed city name, or empty after reporting it.
std::string storedCityName(ClockContext& context, const std::string& typed);

}  // namespace quorlane
