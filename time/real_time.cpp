#include "real_time.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>

namespace quorlane {

namespace {

std::string limitText(rlim_t limit) { return limit == RLIM_INFINITY ? "unlimited" : std::to_string(limit); }

// The program's size as the kernel weighs it against RLIMIT_MEMLOCK, in KiB ("" when unknown).
std::string programSizeKib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmSize:")) {
            const auto digits = line.find_first_of("0123456789");
            return digits == std::string::npos ? std::string() : line.substr(digits, line.find(' ', digits) - digits);
        }
    return {};
}

void addWhy(std::string& why, const std::string& part) { why += (why.empty() ? "" : "; ") + part; }

// A sanitizer's shadow memory spans terabytes of address space that locking
// would try to bring in whole.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

}  // namespace

std::string setThreadFifo(int priority) {
    sched_param param{};
    param.sched_priority = priority;
    const int error = ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param);
    return error == 0 ? std::string() : std::strerror(error);
}

RealTimeSpan::RealTimeSpan() {
    sched_param param{};
    if (::pthread_getschedparam(::pthread_self(), &m_policy, &param) == 0) {
        m_priority = param.sched_priority;
        if (m_policy == SCHED_FIFO || m_policy == SCHED_RR) {
            m_use.fifo = true;  // the unit already runs the program so
        } else {
            rlimit limit{};
            int priority = kSyncFifoPriority;
            ::getrlimit(RLIMIT_RTPRIO, &limit);
            if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur > 0)
                priority = std::min<int>(priority, static_cast<int>(limit.rlim_cur));
            if (const std::string refused = setThreadFifo(std::max(priority, ::sched_get_priority_min(SCHED_FIFO)));
                refused.empty()) {
                m_use.fifo = m_restorePolicy = true;
            } else {
                addWhy(m_use.why, "real-time scheduling was not allowed (" + refused +
                                      "; RLIMIT_RTPRIO " + limitText(limit.rlim_cur) +
                                      "; a unit's LimitRTPRIO= or CAP_SYS_NICE grants it)");
            }
        }
    }
    // Every page the program has is brought in and kept: the wait's end and
    // the write then touch nothing that must first be read from disk. Pages
    // allocated later are not locked, so no allocation can fail for it.
    if (kSanitized) {
        addWhy(m_use.why, "memory was not locked (a sanitizer build is never locked)");
    } else if (::mlockall(MCL_CURRENT) == 0) {
        m_use.locked = m_unlock = true;
    } else {
        const int error = errno;
        rlimit limit{};
        ::getrlimit(RLIMIT_MEMLOCK, &limit);
        const std::string size = programSizeKib();
        addWhy(m_use.why, std::string("memory was not locked (") + std::strerror(error) + "; RLIMIT_MEMLOCK " +
                              (limit.rlim_cur == RLIM_INFINITY ? "unlimited" : std::to_string(limit.rlim_cur / 1024) + " KiB") +
                              (size.empty() ? "" : " for a program of " + size + " KiB") +
                              "; a unit's LimitMEMLOCK= or CAP_IPC_LOCK grants it)");
    }
}

RealTimeSpan::~RealTimeSpan() {
    if (m_unlock) ::munlockall();
    if (m_restorePolicy) {
        sched_param param{};
        param.sched_priority = m_priority;
        ::pthread_setschedparam(::pthread_self(), m_policy, &param);
    }
}

}  // namespace quorlane
