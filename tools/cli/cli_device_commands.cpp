// send, sync and format: the commands that talk to the clock. Progress goes
// to standard error, the result text to standard output, and SIGINT or
// SIGTERM cancels after the message in flight.

#include <ostream>

#include "city_list.h"
#include "cli.h"
#include "cli_checks.h"
#include "cli_command.h"
#include "cli_commands.h"
#include "cli_device_run.h"
#include "clock.h"
#include "device_commands.h"
#include "profile.h"

namespace quorlane {

int sendCommand(ClockContext& context, const Arguments&) {
    warnHostClock(context.env.clock, context.env.err);
    warnMissingDst(context.profile, context.env.clock, context.env.err);
    return runOnDevice(context, [&](DeviceContext& device) { return sendCities(device, displayNames(context.profile)); })
        .exitCode;
}

int syncCommand(ClockContext& context, const Arguments& arguments) {
    if (!hostClockAllows(context, arguments.has("--require-synced"))) return kExitHostClock;
    return runOnDevice(context, [](DeviceContext& device) { return SyncClock(device); }, kSyncFinished).exitCode;
}

int formatCommand(ClockContext& context, const Arguments& arguments) {
    const std::string& word = arguments.words[0];
    if (word != "12" && word != "24") return usageError(context.env.err, "the format is 12 or 24, not '" + word + "'");
    const int format = word == "12" ? 0 : 1;
    const DeviceRun run = runOnDevice(context, [&](DeviceContext& device) { return sendFormatIfChanged(device, format); });
    if (run.exitCode == kExitOk && run.outcome == Outcome::Unchanged)
        context.env.out << "The clock already shows the " << word << " hour format.\n";
    return run.exitCode;
}

}  // namespace quorlane
