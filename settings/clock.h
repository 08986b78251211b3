#pragma once
// "Now", in UTC and in the host's local time. Rule evaluation, the DST table,
// Send and Sync ask it; tests pin it.

#include <chrono>

namespace quorlane {

using SysSeconds = std::chrono::sys_seconds;
using LocalSeconds = std::chrono::local_seconds;

class Clock {
public:
    virtual ~Clock() = default;
    virtual SysSeconds nowUtc() const = 0;
    // The host's local wall-clock time for a UTC instant.
    virtual LocalSeconds toLocal(SysSeconds utc) const = 0;

    LocalSeconds nowLocal() const { return toLocal(nowUtc()); }
    int localYear() const;  // the host's current calendar year (local date)
};

// The host's clock and time zone (TZ).
class SystemClock final : public Clock {
public:
    SysSeconds nowUtc() const override;
    LocalSeconds toLocal(SysSeconds utc) const override;
};

// A clock pinned to one instant, in a zone with a fixed offset from UTC.
class FixedClock final : public Clock {
public:
    FixedClock(SysSeconds utc, std::chrono::seconds utcOffset) : m_utc(utc), m_offset(utcOffset) {}
    SysSeconds nowUtc() const override { return m_utc; }
    LocalSeconds toLocal(SysSeconds utc) const override { return LocalSeconds{utc.time_since_epoch() + m_offset}; }
    void set(SysSeconds utc) { m_utc = utc; }
    void advance(std::chrono::seconds s) { m_utc += s; }

private:
    SysSeconds m_utc;
    std::chrono::seconds m_offset;
};

}  // namespace quorlane
