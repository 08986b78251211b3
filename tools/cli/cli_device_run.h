#pragma once
// How the command line runs a device command: on the clock's port (or the
// --device one), progress on standard error, the result text on standard
// output, the record in the history file, and SIGINT or SIGTERM cancelling
// after the message in flight.

#include <functional>
#include <optional>

#include "device_commands.h"
#include "history_record.h"

namespace quorlane {

struct ClockContext;

struct DeviceRun {
    int exitCode;
    Outcome outcome;
    std::optional<HistoryRecord> record;  // what the command recorded
};

// The exit status that stands for `outcome` (cli.h).
int exitCodeFor(Outcome outcome);

// Runs `command`, saying `successText` on standard output when it succeeds.
DeviceRun runOnDevice(ClockContext& context, const std::function<Outcome(DeviceContext&)>& command,
                      const char* successText = nullptr);

// Says on standard error when this computer's clock is not synchronised;
// with `requireSynced` it then (or when that cannot be told) says that
// nothing is sent and returns false.
bool hostClockAllows(ClockContext& context, bool requireSynced);

}  // namespace quorlane
