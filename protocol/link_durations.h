#pragma once
// The longest a message and a Send can take with the link's tuning keys, and
// how that is said to the operator. Anyone can edit the settings file: the
// Options dialog and the command line's help show what the values in force cost.

#include <cstddef>
#include <string>

#include "device_settings.h"

namespace quorlane {

// How long `bytes` take on the line at `baud` (start, 8 data and stop bit),
// in whole milliseconds rounded up.
long long lineTimeMs(std::size_t bytes, int baud);

// The longest one acknowledged message of `bytes` can take: every attempt
// unanswered up to its limits (a device that chatters without end), the last
// one acknowledged, then the answers still owed to the others awaited.
long long longestMessageMs(const LinkTiming& timing, std::size_t bytes, int baud);
// The longest a Send of `cities` can take: clear memory, then ten city-year
// messages per city.
long long longestSendMs(const LinkTiming& timing, std::size_t cities, int baud);

// "2.7 s", "45 min", "9.5 h", "394 days".
std::string formatDuration(long long ms);

// For the Options dialog: where the keys are set, their bounds, the values
// now in force and the longest a message and a Send of `cities` take with them.
std::string linkTimingNote(const LinkTiming& timing, int baud, std::size_t cities);

// For the command line's help of send: the keys, their bounds and defaults,
// and the longest a Send can take.
std::string sendTimingHelp();

}  // namespace quorlane
