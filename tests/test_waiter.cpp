// The event-loop waiter: timers and posted work are served while it waits.

#include "waiter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <vector>

namespace quorlane {
namespace {

using namespace std::chrono;

class EventLoopWaiterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_waiter";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
    EventLoopWaiter waiter;
};

TEST_F(EventLoopWaiterTest, ZeroServesWhatIsPendingOnce) {
    bool served = false;
    QTimer::singleShot(0, [&] { served = true; });
    waiter.sleep(0);
    EXPECT_TRUE(served);
}

TEST_F(EventLoopWaiterTest, TimersFireDuringAWait) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    waiter.sleep(50);
    EXPECT_GT(ticks, 0);
}

TEST_F(EventLoopWaiterTest, NegativeReturnsAtOnce) {
    waiter.sleep(-10);
    SUCCEED();
}

TEST_F(EventLoopWaiterTest, SleepUntilNeverEndsEarly) {
    // Against the system clock and against a clock an hour ahead of it: the
    // wait ends once the clock reads the deadline, whichever clock it is.
    SystemClock system;
    struct Offset final : Clock {
        SysSeconds nowUtc() const override { return floor<seconds>(nowUtcPrecise()); }
        SysNanos nowUtcPrecise() const override { return SystemClock().nowUtcPrecise() + 1h; }
        LocalSeconds toLocal(SysSeconds utc) const override { return LocalSeconds{utc.time_since_epoch()}; }
    } offset;
    for (const Clock* clock : {static_cast<const Clock*>(&system), static_cast<const Clock*>(&offset)}) {
        for (auto wait : {3ms, 45ms}) {
            const SysNanos deadline = clock->nowUtcPrecise() + wait;
            waiter.sleepUntil(*clock, deadline);
            EXPECT_GE(clock->nowUtcPrecise(), deadline);
        }
    }
}

TEST_F(EventLoopWaiterTest, SleepUntilServesTimersWhileItWaits) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    SystemClock clock;
    waiter.sleepUntil(clock, clock.nowUtcPrecise() + 80ms);
    EXPECT_GT(ticks, 0);
}

TEST_F(EventLoopWaiterTest, SleepUntilAClockThatStandsStillEndsAfterTheTimeAsked) {
    // A clock that does not move (or was stepped back) must not hold the
    // wait longer than what was asked at the start.
    FixedClock still(sys_days{2007y / March / 15}, 0s);
    const auto start = steady_clock::now();
    waiter.sleepUntil(still, still.nowUtcPrecise() + 60ms);
    EXPECT_GE(steady_clock::now() - start, 60ms);
    waiter.sleepUntil(still, still.nowUtcPrecise() - 1s);  // past: at once
}

TEST(Waiter, DefaultSleepUntilSleepsTheMillisecondsLeftRoundedUp) {
    struct Recorder final : Waiter {
        std::vector<int> sleeps;
        void sleep(int ms) override { sleeps.push_back(ms); }
    } recorder;
    const FixedClock clock(sys_days{2007y / March / 15} + 14h + 5min + 9s + 400ms, 0s);
    recorder.sleepUntil(clock, clock.nowUtcPrecise() + 581250us);
    recorder.sleepUntil(clock, clock.nowUtcPrecise());
    recorder.sleepUntil(clock, clock.nowUtcPrecise() - 5ms);
    EXPECT_EQ(recorder.sleeps, std::vector<int>{582});
}

}  // namespace
}  // namespace quorlane
