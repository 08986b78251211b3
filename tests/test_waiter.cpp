// The event-loop waiter: timers and posted work are served while it waits, a
// wait for a condition ends when whatever the loop handled made it true, and
// a cancel request ends the waits that may be cut short.

#include "waiter.h"
#include "fixed_clock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <stdexcept>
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

// Far longer than anything here takes, and far shorter than the waits' limits:
// a wait that ran to its limit would exceed it.
constexpr long long kEarlyMs = 15000;
constexpr int kLimitMs = 60000;

TEST_F(EventLoopWaiterTest, WaitEndsWhenWhatTheLoopHandledMakesTheConditionTrue) {
    bool arrived = false;
    QTimer::singleShot(20, [&] { arrived = true; });
    const long long start = waiter.nowMs();
    EXPECT_TRUE(waiter.waitUntil(kLimitMs, [&] { return arrived; }, Interrupt::OnCancel));
    EXPECT_LT(waiter.nowMs() - start, kEarlyMs);
}

TEST_F(EventLoopWaiterTest, WaitRunsToItsLimitAndLooksOnceMore) {
    int looks = 0;
    EXPECT_FALSE(waiter.waitUntil(30, [&] { return ++looks < 0; }, Interrupt::OnCancel));
    EXPECT_GE(looks, 2);  // at once, and at the limit
    EXPECT_TRUE(waiter.waitUntil(30, [] { return true; }, Interrupt::OnCancel));
}

TEST_F(EventLoopWaiterTest, CancelEndsSleepsAndCancellableWaits) {
    QTimer::singleShot(20, [&] { waiter.requestCancel(); });
    const long long start = waiter.nowMs();
    waiter.sleep(kLimitMs);
    EXPECT_LT(waiter.nowMs() - start, kEarlyMs);
    EXPECT_TRUE(waiter.cancelRequested());
    EXPECT_FALSE(waiter.waitUntil(kLimitMs, [] { return false; }, Interrupt::OnCancel));
    EXPECT_LT(waiter.nowMs() - start, kEarlyMs);
    waiter.clearCancel();
}

TEST_F(EventLoopWaiterTest, CancelLeavesAWaitThatMustRunOn) {
    bool drained = false;
    waiter.requestCancel();
    QTimer::singleShot(50, [&] { drained = true; });
    EXPECT_TRUE(waiter.waitUntil(kLimitMs, [&] { return drained; }, Interrupt::Never));
    waiter.clearCancel();
}

TEST_F(EventLoopWaiterTest, FailureWhileLookingEndsTheWaitAndPropagates) {
    bool gone = false;
    QTimer::singleShot(20, [&] { gone = true; });
    EXPECT_THROW(waiter.waitUntil(
                     kLimitMs,
                     [&] {
                         if (gone) throw std::runtime_error("the device has gone");
                         return false;
                     },
                     Interrupt::OnCancel),
                 std::runtime_error);
}

TEST_F(EventLoopWaiterTest, CancelEndsAWaitForAMoment) {
    QTimer::singleShot(20, [&] { waiter.requestCancel(); });
    SystemClock clock;
    const long long start = waiter.nowMs();
    waiter.sleepUntil(clock, clock.nowUtcPrecise() + std::chrono::seconds(30));
    EXPECT_LT(waiter.nowMs() - start, kEarlyMs);
    waiter.clearCancel();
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
        bool waitUntil(int, const std::function<bool()>&, Interrupt) override { return false; }
        long long nowMs() override { return 0; }
    } recorder;
    const FixedClock clock(sys_days{2007y / March / 15} + 14h + 5min + 9s + 400ms, 0s);
    recorder.sleepUntil(clock, clock.nowUtcPrecise() + 581250us);
    recorder.sleepUntil(clock, clock.nowUtcPrecise());
    recorder.sleepUntil(clock, clock.nowUtcPrecise() - 5ms);
    EXPECT_EQ(recorder.sleeps, std::vector<int>{582});
}

}  // namespace
}  // namespace quorlane
