// The event-loop waiter: timers and posted work are served while it waits.

#include "waiter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

namespace quorlane {
namespace {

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

}  // namespace
}  // namespace quorlane
