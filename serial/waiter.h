#pragma once
// All waiting of the link goes through a waiter, so the window keeps painting
// while the link waits, waits end as soon as what they wait for has happened,
// a command can be cancelled, and tests can run on a virtual clock.

#include <atomic>
#include <functional>

#include "clock.h"

namespace quorlane {

// Whether a cancel request ends a wait early. The wait for a message to leave
// the port is not cut short: a message in flight goes out whole.
enum class Interrupt { OnCancel, Never };

class Waiter {
public:
    virtual ~Waiter() = default;
    // Waits `ms` milliseconds (0 or less returns at once); a cancel request ends it early.
    virtual void sleep(int ms) = 0;
    // Waits until `ready()` holds, at most `ms` milliseconds, and returns its
    // last answer. `ready` is asked at once and again whenever the event loop
    // has handled something (bytes arrived, output written, a timer), so the
    // wait ends as soon as it holds. Exceptions from `ready` end the wait and
    // propagate.
    virtual bool waitUntil(int ms, const std::function<bool()>& ready, Interrupt interrupt) = 0;
    // Milliseconds on a monotonic clock (any origin), for deadlines.
    virtual long long nowMs() = 0;

    // Waits until `clock` reads `deadline` (returns at once when it is past).
    // The default waits the time left in one sleep(); EventLoopWaiter ends
    // within microseconds of the deadline.
    virtual void sleepUntil(const Clock& clock, SysNanos deadline);

    // Cancelling the command under way: asked by the progress window's Cancel
    // button or a signal, seen by every wait of this waiter, checked by the
    // device sequences between messages; cleared when the command ends.
    void requestCancel() { m_cancel.store(true); }
    bool cancelRequested() const { return m_cancel.load(); }
    void clearCancel() { m_cancel.store(false); }

private:
    std::atomic<bool> m_cancel{false};
};

// Runs a local event loop while it waits (Qt Core only): timers, paint
// requests and the port's notifications are served. User input is held until
// the command ends, unless the waiter serves it (the window does, and keeps
// every window but the progress window blocked meanwhile, so its Cancel button
// is the one control that takes input). Usable by the window and the command line.
class EventLoopWaiter final : public Waiter {
public:
    enum class UserInput { Held, Served };
    explicit EventLoopWaiter(UserInput input = UserInput::Held) : m_input(input) {}

    void sleep(int ms) override;
    bool waitUntil(int ms, const std::function<bool()>& ready, Interrupt interrupt) override;
    long long nowMs() override;

    // The bulk in the event loop on a precise timer, the last milliseconds
    // blocked on the host's real-time clock (waiter_until.cpp).
    void sleepUntil(const Clock& clock, SysNanos deadline) override;

private:
    UserInput m_input;
};

}  // namespace quorlane
