#pragma once
// When Sync sends: the time-set message goes out timed so that its last byte
// has left the port as the second it names begins. The bytes of the message
// do not change; only the moment they are written does.

#include <chrono>
#include <cstddef>

#include "clock.h"
#include "port.h"

namespace quorlane {

class Waiter;

// The moment to write a message that takes `ahead` on the line, and the
// second it is to name: the next whole UTC second that can still be met.
struct SendMoment {
    SysSeconds second;
    SysNanos writeAt;
};
SendMoment nextSendMoment(SysNanos now, std::chrono::nanoseconds ahead);

// A wait that ends later than this after its moment (a busy machine did not
// wake us in time) is not used: the next second is waited for instead, once.
inline constexpr std::chrono::milliseconds kLateTolerance{5};
inline constexpr int kLateRetries = 1;
// A message never names a second that does not exist: one that would arrive
// in a leap second (under way, or announced for the midnight it would
// name) waits for the next whole second instead. An inserted leap second
// costs two such waits at most; the bound keeps a clock that always reports
// one from holding Sync for ever.
inline constexpr int kLeapWaits = 3;

// A time-set message counts as setting the clock only when it reached the
// clock within this of the second it names. One that did not (the port or
// the network held it) is followed by one for a later second, once; when
// that one too is off, Sync fails saying so.
inline constexpr std::chrono::milliseconds kArrivalTolerance{50};
inline constexpr int kOffArrivalRetries = 1;

// The latest moment a message written at `writtenAt`, whose port had sent it
// by `leftAt`, can have reached the clock: a local port's last byte is on the
// line when the port has sent it (and not before the bytes' time on the line
// from the write); a network server has the bytes as they leave (the
// network's own delay, well under a millisecond nearby, is not allowed for)
// and then needs their time on its line.
SysNanos latestArrival(SysNanos writtenAt, SysNanos leftAt, std::chrono::nanoseconds onLine, bool network);

// Waits on `waiter` for the next send moment and returns the second the
// message is to name. Normally that is the second waited for, and the wait
// takes at most a second; after a late wake-up it waits for the following
// second, and if that too comes late it names the second nearest to when
// the message will arrive. The host clock's leap-second state (from
// `clock`) is asked after each wait.
SysSeconds waitForSendMoment(const Clock& clock, Waiter& waiter, std::chrono::nanoseconds ahead);

}  // namespace quorlane
