/*
 * Separates the options that hold for the whole run from the command words in one pass over the
 * arguments. Each word is looked up by exact name in kGlobalOptions, and the matching take
 * function stores it in GlobalOptions. Any other word becomes a command word, except that an
 * unknown "--" word seen before the first command word is recorded as badOption instead of
 * failing. Only a take function that rejects its value (so far only the code page) stops the
 * parse.
 */
#include "cli_options.h"

#include <algorithm>
#include <iterator>
#include <ostream>

#include "text_codec.h"

namespace quorlane {
namespace {

struct GlobalOption {
    const char* name;
    bool takesValue;
    // Stores the option; false after saying why its value cannot be used.
    bool (*take)(GlobalOptions& options, const std::string& value, std::ostream& err);
};

bool takeHelp(GlobalOptions& options, const std::string&, std::ostream&) {
    options.help = true;
    return true;
}

bool takeSettings(GlobalOptions& options, const std::string& value, std::ostream&) {
    options.settings.emplace_back(value);
    return true;
}

bool takeClocks(GlobalOptions& options, const std::string& value, std::ostream&) {
    options.clockFolders.emplace_back(value);
    return true;
}

bool takeDevice(GlobalOptions& options, const std::string& value, std::ostream&) {
    options.device = value;
    return true;
}

bool takeCodePage(GlobalOptions& options, const std::string& value, std::ostream& err) {
    // codePageArgument gives 0 for a value it cannot use, so 0 stands both for "not given" and for
    // "rejected".
    options.codePage = codePageArgument(value);
    if (options.codePage == 0) err << "quorlane-cli: " << codePageArgumentProblem(value) << '\n';
    return options.codePage != 0;
}

// Names match only exactly, so "--device=PORT" is not one of these: before the command it is
// recorded as an unknown option, and after it it is a command word.
const GlobalOption kGlobalOptions[] = {
    {"--help", false, takeHelp},
    {"-h", false, takeHelp},
    {"--settings", true, takeSettings},
    {"--clocks", true, takeClocks},
    {"--device", true, takeDevice},
    {"--codepage", true, takeCodePage},
};

const GlobalOption* findOption(const std::string& word) {
    auto it = std::find_if(std::begin(kGlobalOptions), std::end(kGlobalOptions),
                           [&](const GlobalOption& o) { return word == o.name; });
    return it == std::end(kGlobalOptions) ? nullptr : it;
}

}  // namespace

std::optional<GlobalOptions> parseGlobalOptions(const std::vector<std::string>& args, std::ostream& err) {
    GlobalOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const GlobalOption* option = findOption(a);
        // An option that needs a value but comes last does not match here. It falls to the
        // branches below, so "sync --device" leaves "--device" as a command word, while a bare
        // "--device" with no command becomes badOption.
        if (option && (!option->takesValue || i + 1 < args.size())) {
            // ++i consumes the value, so the value is never read as a word or an option even when
            // it looks like one: in "--settings --help", "--help" is taken as the file name.
            if (!option->take(options, option->takesValue ? args[++i] : std::string(), err)) return std::nullopt;
        } else if (a.rfind("--", 0) == 0 && options.words.empty()) {
            // An option the command's own arguments (--take, --at) cannot be yet.
            if (options.badOption.empty()) options.badOption = a;
        } else {
            // Once a command word is present, unknown "--" words such as --take go to the command,
            // while the global options are still recognised wherever they stand.
            options.words.push_back(a);
        }
    }
    return options;
}

}  // namespace quorlane
