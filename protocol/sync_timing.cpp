#include "sync_timing.h"

#include "waiter.h"

namespace quorlane {

using namespace std::chrono;

int bitsPerByte(const LineSettings& line) {
    return 1 + line.dataBits + (line.parity == 'N' ? 0 : 1) + line.stopBits;
}

nanoseconds transmissionTime(const LineSettings& line, std::size_t bytes) {
    if (line.baud <= 0) return nanoseconds::zero();
    const long long bits = static_cast<long long>(bytes) * bitsPerByte(line);
    return nanoseconds(bits * 1'000'000'000LL / line.baud);
}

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
