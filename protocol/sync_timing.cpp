#include "sync_timing.h"

#include "waiter.h"

namespace quorlane {

using namespace std::chrono;

SendMoment nextSendMoment(SysNanos now, nanoseconds ahead) {
    // The first second whose write moment is still ahead of us.
    const SysSeconds second = floor<seconds>(now + ahead) + seconds(1);
    return {second, second - ahead};
}

SysSeconds waitForSendMoment(const Clock& clock, Waiter& waiter, nanoseconds ahead) {
    SendMoment moment = nextSendMoment(clock.nowUtcPrecise(), ahead);
    for (int retry = 0;; ++retry) {
        waiter.sleepUntil(clock, moment.writeAt);
        const SysNanos now = clock.nowUtcPrecise();
        if (now - moment.writeAt <= kLateTolerance || retry == kLateRetries) return round<seconds>(now + ahead);
        moment = nextSendMoment(now, ahead);
    }
}

}  // namespace quorlane
