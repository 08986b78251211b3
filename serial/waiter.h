#pragma once
// All waiting of the link goes through a waiter, so the window keeps painting
// while the link waits and tests can run on a virtual clock.

namespace quorlane {

class Waiter {
public:
    virtual ~Waiter() = default;
    // Waits `ms` milliseconds (0 or less returns at once).
    virtual void sleep(int ms) = 0;
};

// Runs a local event loop for the time (Qt Core only): timers and paint
// requests are served, user input waits until the command ends. Usable by the
// window and the command line alike.
class EventLoopWaiter final : public Waiter {
public:
    void sleep(int ms) override;
};

}  // namespace quorlane
