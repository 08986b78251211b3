#pragma once
// SIGINT and SIGTERM cancel the device command under way instead of killing
// the program in the middle of a message: the command stops after the message
// in flight, closes the port and says "Cancelled". The handler asks the
// waiter to cancel and wakes its event loop through a pipe.

#include <memory>

namespace quorlane {

class Waiter;

class SignalCancel {
public:
    // Catches SIGINT and SIGTERM until destroyed; then the earlier handling returns.
    explicit SignalCancel(Waiter& waiter);
    ~SignalCancel();
    SignalCancel(const SignalCancel&) = delete;
    SignalCancel& operator=(const SignalCancel&) = delete;

    // The signal that came (SIGINT or SIGTERM), or 0.
    int signal() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace quorlane
