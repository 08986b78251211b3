#include "sync_timing.h"

#include "waiter.h"

#include <algorithm>

namespace quorlane {

using namespace std::chrono;

SendMoment nextSendMoment(SysNanos now, nanoseconds ahead) {
    // The first second whose write moment is still ahead of us.
    const SysSeconds second = floor<seconds>(now + ahead) + seconds(1);
    return {second, second - ahead};
}

SysNanos latestArrival(SysNanos writtenAt, SysNanos leftAt, nanoseconds onLine, bool network) {
    if (network) return leftAt + onLine;
    return std::max(leftAt, writtenAt + onLine);
}

namespace {

// Whether a message naming `second`, written now, would set the clock wrong
// by a leap second: one is under way (the kernel reads 23:59:59 a second
// time), one is to be inserted before the midnight `second` is, or `second`
// is the 23:59:59 to be left out.
bool namesMissingSecond(const HostClockState& state, SysSeconds second) {
    switch (state.leap) {
    case HostClockState::Leap::InProgress: return true;
    case HostClockState::Leap::InsertAtMidnight: return second == floor<days>(second);
    case HostClockState::Leap::DeleteAtMidnight: return second + seconds(1) == ceil<days>(second);
    case HostClockState::Leap::None: break;
    }
    return false;
}

}  // namespace

SysSeconds waitForSendMoment(const Clock& clock, Waiter& waiter, nanoseconds ahead) {
    SendMoment moment = nextSendMoment(clock.nowUtcPrecise(), ahead);
    for (int late = 0, leaps = 0;;) {
        waiter.sleepUntil(clock, moment.writeAt);
        const SysNanos now = clock.nowUtcPrecise();
        if (const HostClockState state = clock.hostClockState();
            leaps < kLeapWaits && namesMissingSecond(state, moment.second)) {
            ++leaps;
            // Past the whole second the clock reads now (which it may read
            // twice), and past a second that is left out.
            const seconds skip(state.leap == HostClockState::Leap::DeleteAtMidnight ? 2 : 1);
            moment = nextSendMoment(floor<seconds>(now) + skip, ahead);
            continue;
        }
        if (now - moment.writeAt <= kLateTolerance || late == kLateRetries) return round<seconds>(now + ahead);
        ++late;
        moment = nextSendMoment(now, ahead);
    }
}

}  // namespace quorlane
