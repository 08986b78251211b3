// messages: every message Send would transmit now, without opening a port.

#include <ostream>

#include "city_list.h"
#include "cli.h"
#include "cli_checks.h"
#include "cli_command.h"
#include "device_commands.h"
#include "profile.h"

namespace quorlane {
namespace {

int printMessages(ClockContext& context, const Arguments&) {
    const std::vector<std::string> display = displayNames(context.profile);
    // Nothing printed would be taken for what Send transmits: Send refuses this list.
    if (const std::string refusal = sendRefusal(context.profile, display); !refusal.empty()) {
        context.env.err << "quorlane-cli: " << refusal << '\n';
        return kExitUsage;
    }
    warnMissingDst(context.profile, context.env.clock, context.env.err);
    for (std::string message : sendMessages(context.profile, context.env.clock, display)) {
        // One message a line: the line end is the terminal's, not the device's.
        if (message.size() >= 2 && message.compare(message.size() - 2, 2, "\r\n") == 0) message.resize(message.size() - 2);
        context.env.out << message << '\n';
    }
    return kExitOk;
}

}  // namespace

Command messagesCommand() {
    return {.name = "messages",
            .arguments = {},
            .description = "  Prints every message Send would transmit now, one per line; opens no port.\n"
                           "  A shown city whose DST dates run out within the ten years gets a warning.\n",
            .handler = printMessages};
}

}  // namespace quorlane
