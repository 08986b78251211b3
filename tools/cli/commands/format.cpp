// format 12|24: the clock's display format, sent only when it changes.

#include <ostream>

#include "cli.h"
#include "cli_command.h"
#include "cli_device_run.h"
#include "device_commands.h"

namespace quorlane {
namespace {

int setFormat(ClockContext& context, const Arguments& arguments) {
    const std::string& word = arguments.words[0];
    if (word != "12" && word != "24") return usageError(context.env.err, "the format is 12 or 24, not '" + word + "'");
    // The device takes 0 for the 12 hour format and 1 for the 24 hour one.
    const int format = word == "12" ? 0 : 1;
    const DeviceRun run = runOnDevice(context, [&](DeviceContext& device) { return sendFormatIfChanged(device, format); });
    // Only a successful run that found the format already set prints the note; a sent change or a
    // failure prints nothing here, and the exit status is the device run's.
    if (run.exitCode == kExitOk && run.outcome == Outcome::Unchanged)
        context.env.out << "The clock already shows the " << word << " hour format.\n";
    return run.exitCode;
}

}  // namespace

Command formatCommand() {
    return {.name = "format",
            .arguments = {Argument::word("12|24")},
            .description = "  Sets the clock's display format; sent and stored only when it changes and\n"
                           "  only when the clock acknowledges it.\n",
            .handler = setFormat,
            .cancellable = true};
}

}  // namespace quorlane
