// Waiting for a moment named on a clock: Sync sends its time-set message so
// that it has left the port as the second it names begins.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <thread>

#include "waiter.h"

namespace quorlane {

using namespace std::chrono;

namespace {

// The end of the wait is blocked on the real-time clock rather than left to
// the event loop, whose timers are good to a millisecond or two at best. The
// window does not notice a pause this short.
constexpr auto kBlockedSpan = milliseconds(20);

// The last of the wait is spent reading the clock rather than asleep: a
// thread woken from a timer comes back tens to hundreds of microseconds late
// (timer slack, the wake-up itself), which the time-set message would carry.
constexpr auto kSpunSpan = microseconds(300);

// Blocks until the host's real-time clock reads `hostDeadline`.
void blockUntilHostTime(system_clock::time_point hostDeadline) {
#if defined(__unix__) || defined(__APPLE__)
    const auto since = (hostDeadline - kSpunSpan).time_since_epoch();
    const auto whole = floor<seconds>(since);
    timespec wake{};
    wake.tv_sec = static_cast<time_t>(whole.count());
    wake.tv_nsec = static_cast<long>(duration_cast<nanoseconds>(since - whole).count());
    // An absolute wait against CLOCK_REALTIME ends when that clock reads the
    // time asked, whatever slews or signals come meanwhile.
    while (::clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
    // A clock stepped back meanwhile cannot hold the thread spinning: the
    // spin ends after its span on the steady clock whatever the clock reads.
    const auto spinLimit = steady_clock::now() + kSpunSpan + microseconds(50);
    while (system_clock::now() < hostDeadline && steady_clock::now() < spinLimit) {
    }
#else
    std::this_thread::sleep_until(hostDeadline);
#endif
}

}  // namespace

void Waiter::sleepUntil(const Clock& clock, SysNanos deadline) {
    const auto left = ceil<milliseconds>(deadline - clock.nowUtcPrecise()).count();
    if (left > 0) sleep(static_cast<int>(std::min<long long>(left, INT_MAX)));
}

void EventLoopWaiter::sleepUntil(const Clock& clock, SysNanos deadline) {
    const auto budget = deadline - clock.nowUtcPrecise();
    if (budget <= nanoseconds::zero()) return;
    // A clock stepped back meanwhile must not stretch the wait beyond what
    // was asked at the start.
    const auto limit = steady_clock::now() + budget;
    auto left = [&] { return std::min<nanoseconds>(deadline - clock.nowUtcPrecise(), limit - steady_clock::now()); };

    // The bulk in the event loop, so the progress window stays painted and
    // its Cancel button (or a signal) can end the wait.
    for (auto bulk = left() - kBlockedSpan; bulk >= milliseconds(1) && !cancelRequested(); bulk = left() - kBlockedSpan)
        sleep(static_cast<int>(floor<milliseconds>(bulk).count()));
    if (cancelRequested()) return;

    // The rest on the host's real-time clock: the deadline moved by how far
    // `clock` reads from it (nothing for the system clock).
    const SysNanos clockNow = clock.nowUtcPrecise();
    const auto hostNow = system_clock::now();
    const auto rest = std::min<nanoseconds>(deadline - clockNow, limit - steady_clock::now());
    if (rest <= nanoseconds::zero()) return;
    blockUntilHostTime(hostNow + duration_cast<system_clock::duration>(rest));
}

}  // namespace quorlane
