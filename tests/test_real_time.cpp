// Sync's time-critical span: real-time scheduling and locked memory when the
// host allows them, given back afterwards, and a plain reason when it does not.

#include "real_time.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <sched.h>
#include <sys/resource.h>

#include "unprivileged.h"

namespace quorlane {
namespace {

// The kB of memory the program has locked (VmLck).
long lockedKib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmLck:")) return std::stol(line.substr(6));
    return -1;
}

TEST(RealTimeSpan, HoldsWhatItReportsAndGivesItBack) {
    const int before = ::sched_getscheduler(0);
    ASSERT_EQ(before, SCHED_OTHER);
    {
        const RealTimeSpan span;
        const RealTimeUse& use = span.use();
        EXPECT_EQ(::sched_getscheduler(0) == SCHED_FIFO, use.fifo);
        EXPECT_EQ(lockedKib() > 0, use.locked);
        // Whatever was not had is said, and nothing is said when all was.
        EXPECT_EQ(use.why.empty(), use.fifo && use.locked) << use.why;
        if (test::runningAsRoot()) {
            EXPECT_TRUE(use.fifo);
            EXPECT_TRUE(use.locked || use.why.find("sanitizer") != std::string::npos) << use.why;
            sched_param param{};
            ::sched_getparam(0, &param);
            EXPECT_EQ(param.sched_priority, kSyncFifoPriority);
        }
    }
    EXPECT_EQ(::sched_getscheduler(0), before);
    EXPECT_EQ(lockedKib(), 0);
}

TEST(RealTimeSpan, AUserWithoutTheLimitsRunsAsBeforeAndIsToldWhatWouldGrantThem) {
    const std::string result = test::asUnprivileged([] {
        // No memory may be locked at all, whatever the program's size.
        rlimit memlock{};
        ::getrlimit(RLIMIT_MEMLOCK, &memlock);
        const rlimit none{0, memlock.rlim_max};
        ::setrlimit(RLIMIT_MEMLOCK, &none);
        std::string seen;
        {
            const RealTimeSpan span;
            const RealTimeUse& use = span.use();
            if (use.fifo || ::sched_getscheduler(0) != SCHED_OTHER) seen = "had real-time scheduling";
            else if (use.locked || lockedKib() != 0) seen = "had memory locked";
            else seen = use.why;
        }
        ::setrlimit(RLIMIT_MEMLOCK, &memlock);
        return seen;
    });
    if (!test::runningAsRoot() && result.starts_with("had ")) GTEST_SKIP() << "this user " << result;
    EXPECT_NE(result.find("real-time scheduling was not allowed"), std::string::npos) << result;
    EXPECT_NE(result.find("LimitRTPRIO="), std::string::npos) << result;
    EXPECT_NE(result.find("memory was not locked"), std::string::npos) << result;
}

}  // namespace
}  // namespace quorlane
