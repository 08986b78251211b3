#pragma once
// A test double of the clock seam: pinned to one instant, in a zone with a
// fixed offset from UTC, moved by hand.

#include "clock.h"

namespace quorlane {

class FixedClock final : public Clock {
public:
    FixedClock(SysNanos utc, std::chrono::seconds utcOffset) : m_utc(utc), m_offset(utcOffset) {}
    SysSeconds nowUtc() const override { return std::chrono::floor<std::chrono::seconds>(m_utc); }
    SysNanos nowUtcPrecise() const override { return m_utc; }
    LocalSeconds toLocal(SysSeconds utc) const override { return LocalSeconds{utc.time_since_epoch() + m_offset}; }
    HostClockState hostClockState() const override { return m_state; }
    void set(SysNanos utc) { m_utc = utc; }
    void advance(std::chrono::nanoseconds d) { m_utc += d; }
    void setHostClockState(HostClockState state) { m_state = state; }

private:
    SysNanos m_utc;
    std::chrono::seconds m_offset;
    HostClockState m_state;
};

}  // namespace quorlane
