#pragma once
// The instant most tests pin their clock to, so what they expect (the time
// message, the ten years of DST entries from 2007) holds on any day.

#include <chrono>

#include "fixed_clock.h"

namespace quorlane::test {

// Thursday 15 March 2007, 14:05:09 UTC.
inline const SysSeconds kMarch2007 = std::chrono::sys_days{std::chrono::year{2007} / std::chrono::March / 15} +
                                     std::chrono::hours{14} + std::chrono::minutes{5} + std::chrono::seconds{9};

// That instant on a host in UTC+08:00, where it is already 22:05:09.
inline FixedClock march2007Clock() { return FixedClock(kMarch2007, std::chrono::hours{8}); }

}  // namespace quorlane::test
