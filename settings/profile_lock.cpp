// The lock beside the settings file. Every program that changes the file
// takes it for its whole change, re-reads the file under it and writes, so two
// writers never overwrite each other's keys. Readers never wait for it: the
// file is replaced by a rename, so a reader sees the old or the new file.

#include <QLockFile>
#include <QString>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "profile.h"
#include "profile_lock.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace quorlane {

namespace fs = std::filesystem;

namespace {

std::string holderText(const QLockFile& file) {
    qint64 pid = 0;
    QString host, app;
    if (!file.getLockInfo(&pid, &host, &app)) return "another program";
    std::string text = app.isEmpty() ? std::string("a program") : app.toStdString();
    text += " (process " + std::to_string(pid);
    if (!host.isEmpty()) text += " on " + host.toStdString();
    return text + ")";
}

}  // namespace

fs::path Profile::lockPath() const { return fs::path(followLinks(m_path)).concat(".lock"); }

WriteResult Profile::acquireLock() {
    if (m_lockDepth > 0) {
        ++m_lockDepth;
        return {};
    }
    if (m_beforeChange) {
        if (WriteResult prepared = m_beforeChange(); !prepared) return prepared;
    }
#ifndef _WIN32
    // A file made read-only is said to be so, rather than the lock beside it.
    const fs::path target = followLinks(m_path);
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0)
        return {m_path.string() + ": " + std::strerror(errno)};
#endif
    const fs::path path = lockPath();
    auto lock = std::make_unique<Lock>(path);
    // Short, varied pauses rather than QLockFile's doubling ones: a dozen
    // writers each holding the lock for a few milliseconds take turns quickly.
    std::minstd_rand random(std::random_device{}());
    std::uniform_int_distribution<int> pauseUs(1000, 8000);
    const auto deadline = std::chrono::steady_clock::now() + m_lockWait;
    for (;;) {
        if (lock->file.tryLock(0)) break;
        const QLockFile::LockError error = lock->file.error();
        if (error != QLockFile::LockFailedError) {
            std::error_code ec;
            const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
            if (!fs::is_directory(folder, ec)) return {m_path.string() + ": the folder " + folder.string() + " does not exist"};
            const char* reason = error == QLockFile::PermissionError ? "permission denied" : "it cannot be created";
            return {m_path.string() + ": cannot create the lock file " + path.string() + " (" + reason +
                    "), so the file was not changed"};
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            const auto seconds = std::chrono::duration<double>(m_lockWait).count();
            char waited[32];
            std::snprintf(waited, sizeof waited, "%g", seconds);
            return {m_path.string() + ": the file is being changed by " + holderText(lock->file) + "; gave up after " +
                    waited + " s. Try again; if that program is no longer running, delete " + path.string()};
        }
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
    }
    m_lock = std::move(lock);
    m_lockDepth = 1;
    return {};
}

void Profile::releaseLock() {
    if (m_lockDepth == 0) return;
    if (--m_lockDepth == 0) m_lock.reset();  // QLockFile removes the file
}

Profile::Change::Change(Profile& profile) : m_profile(profile) {
    m_result = m_profile.withHint(m_profile.acquireLock());
    if (!m_result) return;
    // The state read under the lock is the one the change builds on.
    if (m_profile.m_scopeDepth++ == 0 || m_profile.m_lockDepth == 1) m_profile.m_mustCheck = true;
}

Profile::Change::~Change() {
    if (!m_result) return;
    --m_profile.m_scopeDepth;
    m_profile.releaseLock();
}

}  // namespace quorlane
