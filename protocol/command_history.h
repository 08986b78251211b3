#pragma once
// The one place device commands reach the history. Each command says what it
// did (command, outcome, why, messages acknowledged of how many, the digest
// of what it wrote); this adds the clock it was for, the time, where it came
// from, the host clock's state and the time-zone data's version.

#include <string>

#include "history_record.h"

namespace quorlane {

class Clock;
class HistoryLog;
class Profile;
struct DeviceContext;
struct WriteResult;

// The clock the settings file names: its path, the port's device (or
// `deviceOverride` when not empty) and the device number.
ClockKey clockKeyOf(const Profile& profile, const std::string& deviceOverride = {});

// Completes `record` (time, clock, origin, host clock, time-zone data) and
// appends it to `log`.
[[nodiscard]] WriteResult appendRecord(HistoryLog& log, const Profile& profile, const Clock& clock,
                                       const std::string& deviceOverride, const std::string& origin,
                                       HistoryRecord record);

// Completes `record` and appends it to ctx.history. A record that cannot be
// written is shown as a warning: the command itself stands.
void recordCommand(DeviceContext& ctx, HistoryRecord record);

}  // namespace quorlane
