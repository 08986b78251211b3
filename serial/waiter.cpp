#include "waiter.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <exception>
#include <thread>

namespace quorlane {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Without an application object there is no event loop: look every millisecond.
bool waitWithoutLoop(int ms, const std::function<bool()>& ready, const std::function<bool()>& stop) {
    const auto until = SteadyClock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (ready && ready()) return true;
        if (stop() || SteadyClock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

QEventLoop::ProcessEventsFlags loopFlags(EventLoopWaiter::UserInput input) {
    return input == EventLoopWaiter::UserInput::Served ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
}

}  // namespace

void EventLoopWaiter::sleep(int ms) {
    if (ms <= 0) {
        if (QCoreApplication::instance()) QCoreApplication::processEvents(loopFlags(m_input));
        return;
    }
    waitUntil(ms, nullptr, Interrupt::OnCancel);
}

bool EventLoopWaiter::waitUntil(int ms, const std::function<bool()>& ready, Interrupt interrupt) {
    const auto stop = [&] { return interrupt == Interrupt::OnCancel && cancelRequested(); };
    if (ready && ready()) return true;
    if (ms <= 0 || stop()) return false;
    if (!QCoreApplication::instance()) return waitWithoutLoop(ms, ready, stop);

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);

    // Asked each time the loop is about to sleep or has woken: whatever it
    // just handled (the port's readyRead or bytesWritten, a timer, the Cancel
    // button) may have made the condition true.
    bool done = false;
    bool result = false;
    std::exception_ptr failure;
    const auto look = [&] {
        if (done) return;
        try {
            if (ready && ready()) result = true;
            done = result || stop();
        } catch (...) {
            failure = std::current_exception();
            done = true;
        }
        if (done) loop.quit();
    };
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const auto blocking = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, look);
    const auto awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &loop, look);
    limit.start(ms);
    loop.exec(loopFlags(m_input));
    QObject::disconnect(blocking);
    QObject::disconnect(awake);

    if (failure) std::rethrow_exception(failure);
    // At the time limit, one last look, as a poll at the end of the wait would.
    if (!done && ready) result = ready();
    return result;
}

long long EventLoopWaiter::nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count();
}

}  // namespace quorlane
