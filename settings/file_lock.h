#pragma once
// The lock beside a settings file ("Setting.ini.lock"). Every program that
// changes the file takes it for its whole change, re-reads the file under it
// and writes, so two writers never overwrite each other's keys. Readers never
// wait for it: the file is replaced by a rename, so a reader sees the old or
// the new file.

#include <chrono>
#include <filesystem>
#include <memory>

#include "atomic_file.h"

class QLockFile;

namespace quorlane {

class FileLock {
public:
    // The lock for `file` (not taken yet).
    explicit FileLock(std::filesystem::path file);
    ~FileLock();  // releases the lock
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // The lock file beside `file`, beside the file its links lead to:
    // "Setting.ini.lock" (a name that is no UTF-8 has those bytes written %XX).
    static std::filesystem::path besideFile(const std::filesystem::path& file);

    // Takes the lock, waiting at most `wait` for another program to let it
    // go. A lock whose process is gone is taken over at once; one whose
    // holder cannot be told (an empty or unreadable lock file, say after a
    // power loss) once it has stayed so for the whole wait. The error says
    // who holds it, or why the lock file cannot be made (the system's reason).
    [[nodiscard]] WriteResult acquire(std::chrono::milliseconds wait);
    // Lets the lock go (removes the lock file); nothing when not held.
    void release();
    bool held() const { return m_held != nullptr; }

private:
    std::filesystem::path m_file;
    std::unique_ptr<QLockFile> m_held;
    int m_folder = -1;  // the lock's folder, open while Qt reaches it through /proc
};

}  // namespace quorlane
