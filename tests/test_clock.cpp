#include "clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace quorlane {
namespace {

using namespace std::chrono;

// Sets TZ for one test and restores it afterwards.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ")) m_old = old;
        m_had = std::getenv("TZ") != nullptr;
        setenv("TZ", zone, 1);
    }
    ~ZoneGuard() {
        if (m_had) setenv("TZ", m_old.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

TEST(Clock, SystemClockFollowsTz) {
    const SysSeconds instant = sys_days{2007y / March / 15} + 14h + 5min + 9s;
    SystemClock clock;
    {
        ZoneGuard zone("UTC-8");  // POSIX sign: eight hours ahead of UTC
        EXPECT_EQ(clock.toLocal(instant), local_days{2007y / March / 15} + 22h + 5min + 9s);
    }
    {
        ZoneGuard zone("EST5EDT,M3.2.0,M11.1.0");
        EXPECT_EQ(clock.toLocal(instant), local_days{2007y / March / 15} + 10h + 5min + 9s);
    }
}

TEST(Clock, LocalYearUsesLocalDate) {
    const SysSeconds newYearUtc = sys_days{2007y / January / 1} + 3h;
    EXPECT_EQ(FixedClock(newYearUtc, hours{8}).localYear(), 2007);
    EXPECT_EQ(FixedClock(newYearUtc, hours{-5}).localYear(), 2006);
}

}  // namespace
}  // namespace quorlane
