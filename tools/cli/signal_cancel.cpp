/*
 * Turns SIGINT and SIGTERM into a cancel request. The handler reaches its state only through
 * file-scope globals: it stores the signal number, asks the registered Waiter to cancel, and
 * writes a byte to a non-blocking pipe. A QSocketNotifier drains that pipe in the event loop, so a
 * blocked wait wakes and sees the request. The globals hold one instance's state, and a second
 * construction overwrites them. The destructor restores the earlier handlers before it clears the
 * globals and closes the pipe.
 */
#include "signal_cancel.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <memory>

#include "waiter.h"

namespace quorlane {

namespace {

// What the handler may touch: lock-free atomics and a pipe.
std::atomic<Waiter*> g_waiter{nullptr};
std::atomic<int> g_signal{0};
int g_wakeFd = -1;

static_assert(std::atomic<Waiter*>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void onCancelSignal(int number) {
    // The handler's write can change errno, which the interrupted code may be about to read, so
    // errno is put back afterwards.
    const int saved = errno;
    g_signal.store(number);
    if (Waiter* waiter = g_waiter.load()) waiter->requestCancel();
    const char byte = 1;
    // If the pipe could not be made, g_wakeFd is -1 and this write just fails; the flag and the
    // waiter's cancel still take effect.
    [[maybe_unused]] const ssize_t n = ::write(g_wakeFd, &byte, 1);
    errno = saved;
}

}  // namespace

struct SignalCancel::State {
    int pipe[2] = {-1, -1};
    struct sigaction previousInt {};
    struct sigaction previousTerm {};
    std::unique_ptr<QSocketNotifier> notifier;
};

SignalCancel::SignalCancel(Waiter& waiter) : m_state(std::make_unique<State>()) {
    // On failure both ends are marked -1, so the notifier is not made and the destructor closes
    // nothing.
    if (::pipe2(m_state->pipe, O_CLOEXEC | O_NONBLOCK) != 0) m_state->pipe[0] = m_state->pipe[1] = -1;
    g_wakeFd = m_state->pipe[1];
    g_signal.store(0);
    g_waiter.store(&waiter);
    // The flag is already set; reading the pipe in the event loop just wakes
    // a wait so that it sees it at once.
    if (QCoreApplication::instance() && m_state->pipe[0] >= 0) {
        m_state->notifier = std::make_unique<QSocketNotifier>(m_state->pipe[0], QSocketNotifier::Read);
        const int fd = m_state->pipe[0];
        QObject::connect(m_state->notifier.get(), &QSocketNotifier::activated, [fd] {
            char buffer[16];
            // The read end is non-blocking, so this loop drains every queued byte and then stops
            // on EAGAIN instead of blocking the event loop.
            while (::read(fd, buffer, sizeof buffer) > 0) {
            }
        });
    }
    struct sigaction action {};
    action.sa_handler = onCancelSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &m_state->previousInt);
    ::sigaction(SIGTERM, &action, &m_state->previousTerm);
}

SignalCancel::~SignalCancel() {
    ::sigaction(SIGINT, &m_state->previousInt, nullptr);
    ::sigaction(SIGTERM, &m_state->previousTerm, nullptr);
    // Runs only after the earlier handlers are back, so onCancelSignal can no longer run and reach
    // the waiter being cleared or the pipe about to close.
    g_waiter.store(nullptr);
    m_state->notifier.reset();
    g_wakeFd = -1;
    for (int fd : m_state->pipe)
        if (fd >= 0) ::close(fd);
}

int SignalCancel::signal() const { return g_signal.load(); }

}  // namespace quorlane
