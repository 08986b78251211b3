#pragma once
// The moments that must not be late: Sync's last wait and its write. A busy
// machine can preempt the program between waking and writing, or fault in a
// page it has not touched for a while, and the clock is then set late. Where
// the host allows it (root, CAP_SYS_NICE and CAP_IPC_LOCK, or a service unit's
// LimitRTPRIO= and LimitMEMLOCK=), that span runs under SCHED_FIFO with the
// program's memory locked, as time services do; where it does not, it runs
// as before and says so.

#include <string>

namespace quorlane {

// What a span ran with.
struct RealTimeUse {
    bool fifo = false;    // the thread ran under SCHED_FIFO
    bool locked = false;  // the program's memory was locked
    // Why one of them was not had ("real-time scheduling is not allowed
    // (RLIMIT_RTPRIO 0)"), "" when both were.
    std::string why;
    bool operator==(const RealTimeUse&) const = default;
};

// The priority asked for: above every ordinary task, below the kernel's
// own real-time threads (interrupt threads run at 50). A limit below it
// (LimitRTPRIO=) is taken as the most allowed.
inline constexpr int kSyncFifoPriority = 10;

// Puts the calling thread under SCHED_FIFO at `priority`: "" when it runs
// so, else why not ("Operation not permitted").
std::string setThreadFifo(int priority);

// Asks for SCHED_FIFO on the calling thread and locks the program's memory
// for as long as it lives; gives back what it changed when it ends. The
// thread's earlier policy is kept when it already ran under SCHED_FIFO or
// SCHED_RR (a unit's CPUSchedulingPolicy=).
class RealTimeSpan {
public:
    RealTimeSpan();
    ~RealTimeSpan();
    RealTimeSpan(const RealTimeSpan&) = delete;
    RealTimeSpan& operator=(const RealTimeSpan&) = delete;

    const RealTimeUse& use() const { return m_use; }

private:
    RealTimeUse m_use;
    bool m_restorePolicy = false;
    int m_policy = 0;
    int m_priority = 0;
    bool m_unlock = false;
};

}  // namespace quorlane
