// help [COMMAND]: the usage of every command, or of one.

#include <ostream>

#include "cli.h"
#include "cli_command.h"
#include "cli_help.h"
#include "cli_options.h"

namespace quorlane {
namespace {

int showHelp(const RunContext& context, const Arguments& arguments) {
    if (arguments.words.empty()) {
        // With no word the whole help is shown, and it depends on the settings location and code
        // page in use.
        context.env.out << fullHelp(context.location, context.options.codePage);
        return kExitOk;
    }
    const std::string& name = arguments.words[0];
    const std::string text = cliHelp(name);
    // An empty help text is how cliHelp marks an unknown command.
    if (text.empty()) {
        context.env.err << "quorlane-cli: unknown command '" << name << "'\n";
        return kExitUsage;
    }
    context.env.out << text;
    return kExitOk;
}

}  // namespace

// Extra words are ignored, and several clocks still give a single run.
Command helpCommand() {
    return {.name = "help",
            .arguments = {Argument::optionalWord("COMMAND")},
            .description = "  Shows this help, or the help of one command.\n",
            .handler = showHelp,
            .ignoresExtraWords = true,
            .onSeveralClocks = "help runs once"};
}

}  // namespace quorlane
