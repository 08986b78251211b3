/*
 * Supplies "now" from the host: UTC comes from system_clock cut to whole seconds or kept to
 * nanoseconds, and local wall time comes from the C library's localtime_r under the current TZ. On
 * Linux the kernel's synchronisation state comes from a read-only adjtimex call. Clock::localYear
 * works for every subclass because it goes through the virtual nowLocal, so a test clock gives its
 * pinned year. The status and warning texts format the kernel's maximum error with the
 * unnamed-namespace helpers: the window line picks ms or s, and the warning always uses seconds.
 */
#include "clock.h"

#include <cstdio>
#include <ctime>

#ifdef __linux__
#include <sys/timex.h>
#endif

namespace quorlane {

using namespace std::chrono;

int Clock::localYear() const {
    return int(year_month_day{floor<days>(nowLocal())}.year());
}

SysSeconds SystemClock::nowUtc() const { return floor<seconds>(system_clock::now()); }

SysNanos SystemClock::nowUtcPrecise() const { return time_point_cast<nanoseconds>(system_clock::now()); }

// tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1 when the calendar date is
// rebuilt from the broken-down fields.
LocalSeconds SystemClock::toLocal(SysSeconds utc) const {
    const std::time_t t = system_clock::to_time_t(utc);
    std::tm tm{};
    tzset();  // localtime_r need not notice a changed TZ by itself
    localtime_r(&t, &tm);
    const local_days day{year{tm.tm_year + 1900} / month(unsigned(tm.tm_mon + 1)) / unsigned(tm.tm_mday)};
    return day + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
}

HostClockState SystemClock::hostClockState() const { return readHostClockState(); }

HostClockState readHostClockState() {
    HostClockState state;
#ifdef __linux__
    // modes 0 only reads; any user may ask.
    timex tx{};
    // adjtimex gives the clock state or -1; on -1 the state is returned untouched, as Unknown with
    // no error and no leap.
    const int clockState = ::adjtimex(&tx);
    if (clockState == -1) return state;
    state.sync = (tx.status & STA_UNSYNC) ? HostClockState::Sync::Unsynchronised : HostClockState::Sync::Synchronised;
    // The kernel reports maxerror in microseconds; a negative value leaves maxError empty rather
    // than recording a bogus bound.
    if (tx.maxerror >= 0) state.maxError = microseconds{tx.maxerror};
    // Any other clock state, such as TIME_OK or TIME_WAIT, leaves leap at None.
    switch (clockState) {
    case TIME_INS: state.leap = HostClockState::Leap::InsertAtMidnight; break;
    case TIME_DEL: state.leap = HostClockState::Leap::DeleteAtMidnight; break;
    case TIME_OOP: state.leap = HostClockState::Leap::InProgress; break;
    default: break;
    }
#endif
    return state;
}

const char* hostClockSyncName(HostClockState::Sync sync) {
    switch (sync) {
    case HostClockState::Sync::Synchronised: return "synchronised";
    case HostClockState::Sync::Unsynchronised: return "unsynchronised";
    case HostClockState::Sync::Unknown: break;
    }
    // Reached for Unknown and for any value outside the enum.
    return "unknown";
}

namespace {

// Three significant digits without an exponent: "16", "0.5", "12.3", "1500".
std::string number(double value) {
    char text[32];
    // %.3g gives 16.0 as "16", 0.5 as "0.5" and 12.34 as "12.3", but 1500 as "1.5e+03", so values
    // of 1000 and above use %.0f and print "1500".
    std::snprintf(text, sizeof text, value >= 1000 ? "%.0f" : "%.3g", value);
    return text;
}

std::string inSeconds(microseconds error) { return number(double(error.count()) / 1e6) + " s"; }

// Below one second the value is shown in milliseconds: 12000 µs gives 12000 / 1e3 = "12 ms", while
// 16000000 µs gives "16 s".
std::string readable(microseconds error) {
    return error < seconds(1) ? number(double(error.count()) / 1e3) + " ms" : inSeconds(error);
}

}  // namespace

std::string hostClockWarning(const HostClockState& state) {
    // Only an Unsynchronised state warns; Unknown and Synchronised both give empty text.
    if (!state.unsynchronised()) return {};
    std::string text = "warning: the host clock is not synchronised";
    if (state.maxError) text += " (maximum error " + inSeconds(*state.maxError) + ")";
    return text;
}

std::string hostClockStatus(const HostClockState& state) {
    switch (state.sync) {
    case HostClockState::Sync::Unknown:
        return {};
    case HostClockState::Sync::Synchronised:
        return state.maxError ? "Host clock synchronised, error up to " + readable(*state.maxError)
                              : "Host clock synchronised";
    case HostClockState::Sync::Unsynchronised:
        return std::string("Host clock not synchronised") +
               (state.maxError ? " (error up to " + readable(*state.maxError) + ")" : "") +
               ": the clock will be set from it as it is";
    }
    // Reached only for a sync value outside the enum.
    return {};
}

}  // namespace quorlane
