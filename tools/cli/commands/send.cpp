// send: loads the clock with ten years of DST dates for every shown city.
// Progress goes to standard error, the result to standard output.

#include <ostream>

#include "city_list.h"
#include "cli.h"
#include "cli_checks.h"
#include "cli_command.h"
#include "cli_device_run.h"
#include "clock.h"
#include "device_commands.h"
#include "link_durations.h"
#include "profile.h"

namespace quorlane {
namespace {

int sendToClock(ClockContext& context, const Arguments&) {
    warnHostClock(context.env.clock, context.env.err);
    warnMissingDst(context.profile, context.env.clock, context.env.err);
    return runOnDevice(context, [&](DeviceContext& device) { return sendCities(device, displayNames(context.profile)); })
        .exitCode;
}

}  // namespace

Command sendCommand() {
    return {.name = "send",
            .arguments = {},
            .description =
                "  Loads the clock: clears its memory, then sends ten years of DST dates for every shown city.\n"
                "  A shown city whose DST dates run out within the ten years gets a warning.\n" +
                sendTimingHelp(),
            .handler = sendToClock,
            .cancellable = true};
}

}  // namespace quorlane
