/*
 * These tests check how the clocks read time. SystemClock turns a UTC instant into local time
 * using the TZ set by a ZoneScope, and reads the host clock to the nanosecond. FixedClock keeps a
 * pinned instant with a given offset, keeps the fraction of a second, and moves only through
 * advance(). They also check the texts for the host clock's sync state and that the state can be
 * read.
 */
#include "fixed_clock.h"

#include <gtest/gtest.h>

#include "zone_scope.h"

namespace quorlane {
namespace {

using namespace std::chrono;

using test::ZoneScope;

TEST(Clock, SystemClockFollowsTz) {
    const SysSeconds instant = sys_days{2007y / March / 15} + 14h + 5min + 9s;
    SystemClock clock;
    {
        ZoneScope zone("UTC-8");  // POSIX sign: eight hours ahead of UTC
        EXPECT_EQ(clock.toLocal(instant), local_days{2007y / March / 15} + 22h + 5min + 9s);
    }
    {
        // POSIX rule M3.2.0 starts daylight time on the second Sunday of March, which is 11 March
        // in 2007. On 15 March the offset is UTC−4, so 14:05:09 UTC shows as 10:05:09.
        ZoneScope zone("EST5EDT,M3.2.0,M11.1.0");
        EXPECT_EQ(clock.toLocal(instant), local_days{2007y / March / 15} + 10h + 5min + 9s);
    }
}

TEST(Clock, LocalYearUsesLocalDate) {
    // 03:00 UTC on 1 January is 11:00 on 1 January at +8, but 22:00 on 31 December 2006 at −5. So
    // the local year follows the local date.
    const SysSeconds newYearUtc = sys_days{2007y / January / 1} + 3h;
    EXPECT_EQ(FixedClock(newYearUtc, hours{8}).localYear(), 2007);
    EXPECT_EQ(FixedClock(newYearUtc, hours{-5}).localYear(), 2006);
}

TEST(Clock, FixedClockKeepsTheFractionOfASecond) {
    FixedClock clock(sys_days{2007y / March / 15} + 14h + 5min + 9s + 981250us, 8h);
    EXPECT_EQ(clock.nowUtc(), sys_days{2007y / March / 15} + 14h + 5min + 9s);
    // nowUtc drops the fraction, and nowUtcPrecise keeps 981250 µs of it. Adding 18750 µs makes a
    // full second, so the precise time lands exactly on 14:05:10.
    EXPECT_EQ(clock.nowUtcPrecise() - clock.nowUtc(), 981250us);
    clock.advance(18750us);
    EXPECT_EQ(clock.nowUtcPrecise(), SysNanos{sys_days{2007y / March / 15} + 14h + 5min + 10s});
    EXPECT_FALSE(clock.hostClockState().known());  // nothing claimed unless a test says so
}

TEST(Clock, SystemClockReadsTheHostClockToTheNanosecond) {
    SystemClock clock;
    const auto before = system_clock::now();
    const SysNanos precise = clock.nowUtcPrecise();
    const auto after = system_clock::now();
    EXPECT_LE(before, precise);
    EXPECT_LE(precise, after);
    // Two separate reads can fall on either side of a second boundary, so their whole seconds may
    // differ by at most 1 s.
    EXPECT_LE(floor<seconds>(clock.nowUtcPrecise()) - clock.nowUtc(), 1s);
}

TEST(HostClock, TextsSayWhatIsKnownAndNothingElse) {
    using Sync = HostClockState::Sync;
    struct Case {
        HostClockState state;
        const char* warning;
        const char* status;
    };
    // With an Unknown state, both texts are empty even when a bound is given. The bound's unit
    // follows its size: 500 ms reads "0.5 s" in the warning but "500 ms" in the status, 12345 µs
    // reads "12.3 ms", and 250 µs reads "0.25 ms".
    const Case cases[] = {
        {{Sync::Unknown, std::nullopt}, "", ""},
        {{Sync::Unknown, 16s}, "", ""},
        {{Sync::Unsynchronised, 16s}, "warning: the host clock is not synchronised (maximum error 16 s)",
         "Host clock not synchronised (error up to 16 s): the clock will be set from it as it is"},
        {{Sync::Unsynchronised, 500ms}, "warning: the host clock is not synchronised (maximum error 0.5 s)",
         "Host clock not synchronised (error up to 500 ms): the clock will be set from it as it is"},
        {{Sync::Unsynchronised, std::nullopt}, "warning: the host clock is not synchronised",
         "Host clock not synchronised: the clock will be set from it as it is"},
        {{Sync::Synchronised, 12345us}, "", "Host clock synchronised, error up to 12.3 ms"},
        {{Sync::Synchronised, 1500ms}, "", "Host clock synchronised, error up to 1.5 s"},
        {{Sync::Synchronised, 250us}, "", "Host clock synchronised, error up to 0.25 ms"},
        {{Sync::Synchronised, std::nullopt}, "", "Host clock synchronised"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hostClockWarning(c.state), c.warning) << c.status;
        EXPECT_EQ(hostClockStatus(c.state), c.status) << c.warning;
    }
}

TEST(HostClock, TheKernelsStateIsReadWithoutPrivileges) {
    // Whatever this machine's clock is doing, the state is read and, where it
    // is known, comes with the kernel's error bound.
    const HostClockState state = SystemClock().hostClockState();
#ifdef __linux__
    // On Linux, the state must be known and must carry a maximum error. On any other platform it
    // must read as unknown.
    EXPECT_TRUE(state.known());
    EXPECT_TRUE(state.maxError.has_value());
#else
    EXPECT_FALSE(state.known());
#endif
}

}  // namespace
}  // namespace quorlane
