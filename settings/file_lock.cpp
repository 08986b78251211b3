#include "file_lock.h"

#include <QLockFile>
#include <QString>

#include <cstdio>
#include <random>
#include <string>
#include <thread>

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

FileLock::FileLock(fs::path file) : m_file(std::move(file)) {}

FileLock::~FileLock() { release(); }

fs::path FileLock::besideFile(const fs::path& file) { return fs::path(followLinks(file)).concat(".lock"); }

WriteResult FileLock::acquire(std::chrono::milliseconds wait) {
    if (m_held) return {};
    const fs::path path = besideFile(m_file);
    auto lock = std::make_unique<QLockFile>(QString::fromStdString(path.string()));
    // Only a lock whose process is gone is stale: a live holder keeps it
    // however long its change takes.
    lock->setStaleLockTime(0);
    // Short, varied pauses rather than QLockFile's doubling ones: a dozen
    // writers each holding the lock for a few milliseconds take turns quickly.
    std::minstd_rand random(std::random_device{}());
    std::uniform_int_distribution<int> pauseUs(1000, 8000);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (lock->tryLock(0)) break;
        const QLockFile::LockError error = lock->error();
        if (error != QLockFile::LockFailedError) {
            std::error_code ec;
            const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
            if (!fs::is_directory(folder, ec)) return {m_file.string() + ": the folder " + folder.string() + " does not exist"};
            const char* reason = error == QLockFile::PermissionError ? "permission denied" : "it cannot be created";
            return {m_file.string() + ": cannot create the lock file " + path.string() + " (" + reason +
                    "), so the file was not changed"};
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            const auto seconds = std::chrono::duration<double>(wait).count();
            char waited[32];
            std::snprintf(waited, sizeof waited, "%g", seconds);
            return {m_file.string() + ": the file is being changed by " + holderText(*lock) + "; gave up after " +
                    waited + " s. Try again; if that program is no longer running, delete " + path.string()};
        }
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
    }
    m_held = std::move(lock);
    return {};
}

void FileLock::release() { m_held.reset(); }  // QLockFile removes the file

}  // namespace quorlane
