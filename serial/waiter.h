#pragma once
// All waiting of the link goes through a waiter, so the window keeps painting
// while the link waits and tests can run on a virtual clock.

#include "clock.h"

namespace quorlane {

class Waiter {
public:
    virtual ~Waiter() = default;
    // Waits `ms` milliseconds (0 or less returns at once).
    virtual void sleep(int ms) = 0;
    // Waits until `clock` reads `deadline` (returns at once when it is past).
    // The default waits the time left in one sleep(); EventLoopWaiter ends
    // within microseconds of the deadline.
    virtual void sleepUntil(const Clock& clock, SysNanos deadline);
};

// Runs a local event loop for the time (Qt Core only): timers and paint
// requests are served, user input waits until the command ends. Usable by the
// window and the command line alike.
class EventLoopWaiter final : public Waiter {
public:
    void sleep(int ms) override;
    // The bulk in the event loop on a precise timer, the last milliseconds
    // blocked on the host's real-time clock (waiter_until.cpp).
    void sleepUntil(const Clock& clock, SysNanos deadline) override;
};

}  // namespace quorlane
