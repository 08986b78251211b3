/*
 * Looks up commands in commandTable() by name, sorts the words after a command's name into its
 * flags and plain words, writes its usage line, and turns typed city names into stored ones.
 * parseArguments tests each word against the command's flags first and keeps any other word as a
 * plain word; the word counts are checked only after every word is read. The city-name helpers
 * report on standard error and return empty, leaving the exit status to the caller.
 */
#include "cli_command.h"

#include <algorithm>
#include <optional>
#include <ostream>

#include "city_list.h"
#include "cli.h"
#include "profile.h"
#include "terminal_text.h"

namespace quorlane {

// The pointer points into flags, so it stays valid only while this Arguments lives and flags is
// not changed.
const std::string* Arguments::value(const std::string& flag) const {
    auto it = flags.find(flag);
    return it == flags.end() ? nullptr : &it->second;
}

std::string Command::help() const {
    if (!cancellable) return description;
    return description +
           "  Ctrl-C (SIGINT) or SIGTERM stops it after the message in flight: the port is\n"
           "  closed, nothing is stored, \"Cancelled\" is printed and the exit status is 130\n"
           "  (SIGINT) or 143 (SIGTERM).\n";
}

// The first row whose name is exactly equal wins, so case matters. The result points into the
// table commandTable returns by reference.
const Command* findCommand(const std::string& name) {
    const std::vector<Command>& table = commandTable();
    auto it = std::find_if(table.begin(), table.end(), [&](const Command& c) { return c.name == name; });
    return it == table.end() ? nullptr : &*it;
}

std::optional<Arguments> parseArguments(const Command& command, const std::vector<std::string>& words) {
    Arguments given;
    for (std::size_t i = 0; i < words.size(); ++i) {
        auto flag = std::find_if(command.arguments.begin(), command.arguments.end(), [&](const Argument& a) {
            // A word matches a flag when equal to its name, or, for an optional-value flag, when
            // it starts with name plus '=': "--prometheus=out.prom" matches "--prometheus".
            return a.isFlag() && (a.name == words[i] || (a.kind == Argument::Kind::FlagWithOptionalValue &&
                                                         words[i].rfind(a.name + "=", 0) == 0));
        });
        if (flag == command.arguments.end()) {
            given.words.push_back(words[i]);
            continue;
        }
        std::string value;
        // "--prometheus=out.prom" gives the value "out.prom". "--prometheus=" gives an empty value
        // and is refused. A bare "--prometheus" keeps "".
        if (flag->kind == Argument::Kind::FlagWithOptionalValue && words[i] != flag->name) {
            value = words[i].substr(flag->name.size() + 1);
            if (value.empty()) return std::nullopt;
        } else if (flag->kind == Argument::Kind::FlagWithValue) {
            // A value-taking flag given as the last word has no value. Otherwise the next word is
            // taken as its value, even one that looks like a flag.
            if (i + 1 == words.size()) return std::nullopt;
            value = words[++i];
        }
        // emplace fails on a repeated flag, so "--take --take" is refused.
        if (!given.flags.emplace(flag->name, value).second) return std::nullopt;
    }
    const auto count = [&](Argument::Kind kind) {
        return std::size_t(std::count_if(command.arguments.begin(), command.arguments.end(),
                                         [&](const Argument& a) { return a.kind == kind; }));
    };
    // With one Word and one OptionalWord, one or two plain words are accepted; zero or three are
    // refused.
    const std::size_t required = count(Argument::Kind::Word), optionalWords = count(Argument::Kind::OptionalWord);
    if (given.words.size() < required) return std::nullopt;
    if (given.words.size() > required + optionalWords) {
        if (!command.ignoresExtraWords) return std::nullopt;
        // Only a command marked ignoresExtraWords keeps going: the surplus words are dropped from
        // the end and the first ones kept.
        given.words.resize(required + optionalWords);
    }
    return given;
}

// For a command "x" with Word CITY and Flag --take, the line reads "x CITY [--take]", in the order
// of the arguments list.
std::string synopsis(const Command& command) {
    std::string line = command.name;
    for (const Argument& a : command.arguments) {
        switch (a.kind) {
        case Argument::Kind::Word: line += " " + a.name; break;
        case Argument::Kind::OptionalWord:
        case Argument::Kind::Flag: line += " [" + a.name + "]"; break;
        case Argument::Kind::FlagWithValue: line += " [" + a.name + " " + a.valueName + "]"; break;
        case Argument::Kind::FlagWithOptionalValue: line += " [" + a.name + "[=" + a.valueName + "]]"; break;
        }
    }
    return line;
}

int usageError(std::ostream& err, const std::string& what) {
    err << "quorlane-cli: " << what << "\nRun 'quorlane-cli --help' for usage.\n";
    return kExitUsage;
}

std::string typedName(ClockContext& context, const std::string& typed) {
    // When the typed bytes are not text in the terminal's encoding, the error is reported here and
    // "" is returned.
    std::optional<std::string> text = context.terminal.fromTerminal(typed);
    if (!text) context.env.err << "quorlane-cli: the name '" << typed << "' is not text in this terminal's encoding\n";
    return text.value_or("");
}

std::string storedCityName(ClockContext& context, const std::string& typed) {
    const std::string text = typedName(context, typed);
    // An empty text returns without a further message, whether typedName reported it or the name
    // was typed empty.
    if (text.empty()) return {};
    std::string name = findCity(context.profile, text);
    // findCity returning empty means no stored city matched the text, and the settings file's path
    // is named in the report.
    if (name.empty())
        context.env.err << "quorlane-cli: no city named '" << text << "' in " << context.profile.path().string() << '\n';
    return name;
}

}  // namespace quorlane
