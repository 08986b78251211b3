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

// Bits one byte takes on the line: start bit, data bits, parity bit, stop bits.
int bitsPerByte(const LineSettings& line);

// How long `bytes` take on the line at its speed (18 bytes at 9600,N,8,1: 18.75 ms).
std::chrono::nanoseconds transmissionTime(const LineSettings& line, std::size_t bytes);

// The moment to write a message that takes `ahead` on the line, and the
// second it is to name: the next whole UTC second that can still be met.
struct SendMoment {
    SysSeconds second;
    SysNanos writeAt;
};
SendMoment nextSendMoment(SysNanos now, std::chrono::nanoseconds ahead);

// Waits on `waiter` for the next send moment and returns the second the
// message is to name: the one nearest to when it will have arrived, which is
// the second waited for unless the wait ended far off it (a machine that
// stalled).
SysSeconds waitForSendMoment(const Clock& clock, Waiter& waiter, std::chrono::nanoseconds ahead);

}  // namespace quorlane
