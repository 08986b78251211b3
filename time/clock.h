#pragma once
// "Now", in UTC and in the host's local time, and the state of the host's
// clock. Rule evaluation, the DST table, Send and Sync ask it; tests pin it.

#include <chrono>
#include <optional>
#include <string>

namespace quorlane {

using SysSeconds = std::chrono::sys_seconds;
using LocalSeconds = std::chrono::local_seconds;
// UTC to the nanosecond, for timing (Sync waits for a second boundary).
using SysNanos = std::chrono::sys_time<std::chrono::nanoseconds>;

// Whether the host's clock is kept synchronised (by NTP or the like) and how
// far off it may be, as the kernel reports it.
struct HostClockState {
    enum class Sync { Unknown, Synchronised, Unsynchronised };
    Sync sync = Sync::Unknown;
    // The kernel's maximum error estimate; none when unknown.
    std::optional<std::chrono::microseconds> maxError;
    // A leap second, as the kernel keeps it: announced for the coming UTC
    // midnight, or under way (the clock reads 23:59:59 a second time).
    enum class Leap { None, InsertAtMidnight, DeleteAtMidnight, InProgress };
    Leap leap = Leap::None;

    bool known() const { return sync != Sync::Unknown; }
    bool unsynchronised() const { return sync == Sync::Unsynchronised; }
    bool inLeapSecond() const { return leap == Leap::InProgress; }
};

// "synchronised", "unsynchronised" or "unknown", as the history records it.
const char* hostClockSyncName(HostClockState::Sync sync);

class Clock {
public:
    virtual ~Clock() = default;
    virtual SysSeconds nowUtc() const = 0;
    // UTC with its fraction of a second. A clock that has none gives the whole second.
    virtual SysNanos nowUtcPrecise() const { return nowUtc(); }
    // The host's local wall-clock time for a UTC instant.
    virtual LocalSeconds toLocal(SysSeconds utc) const = 0;
    // The host clock's synchronisation state; Unknown where it cannot be told.
    virtual HostClockState hostClockState() const { return {}; }
    // Whether this is the host's own clock, whose moments a wait really meets:
    // only then is real-time scheduling asked for (real_time.h). A test's
    // clock is not.
    virtual bool isHostClock() const { return false; }

    LocalSeconds nowLocal() const { return toLocal(nowUtc()); }
    int localYear() const;  // the host's current calendar year (local date)
};

// The host's clock and time zone (TZ); its state from adjtimex on Linux.
class SystemClock final : public Clock {
public:
    SysSeconds nowUtc() const override;
    SysNanos nowUtcPrecise() const override;
    LocalSeconds toLocal(SysSeconds utc) const override;
    HostClockState hostClockState() const override;
    bool isHostClock() const override { return true; }
};

// The kernel's view of the host clock (adjtimex); Unknown elsewhere or when it fails.
HostClockState readHostClockState();

// "warning: the host clock is not synchronised (maximum error 16 s)" when the
// state says so, else empty.
std::string hostClockWarning(const HostClockState& state);
// One line for the window: "Host clock synchronised, error up to 12 ms", a
// warning that it is not synchronised, or empty when the state is unknown.
std::string hostClockStatus(const HostClockState& state);

}  // namespace quorlane
