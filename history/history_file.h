#pragma once
// The history file: one JSON line per device command. Several programs write
// it (the window, timed jobs, the command line), so each record is appended
// whole under the lock beside the file; the file keeps a bounded number of
// bytes (the oldest records go first); reading it back skips, and counts,
// lines that are not records (torn by a crash, edited by hand). It is a
// regular file: a device, pipe or folder in its place is refused, not
// written to.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "history_record.h"

namespace quorlane {

struct HistoryRead {
    std::vector<HistoryRecord> records;  // oldest first
    int skipped = 0;                     // lines that are not records
    std::string error;                   // the file exists but cannot be read ("path: reason")
};

// Where device commands record what they did; the file, or a fake in tests.
class HistoryLog {
public:
    virtual ~HistoryLog() = default;
    [[nodiscard]] virtual WriteResult append(const HistoryRecord& record) = 0;
    virtual HistoryRead read() const = 0;
    // Changes whenever the records may have (for a file: its identity, size
    // and time); empty when that cannot be told, and then read() every time.
    virtual std::string stamp() const { return {}; }
};

// The newest records kept, in bytes, once the file has grown past a quarter
// more than this (about 4,000 Send records of some 470 bytes).
inline constexpr std::uintmax_t kKeptBytes = std::uintmax_t(2) << 20;
// No record is longer (a Send to 99 cities is some 2.5 kB): a longer one is
// refused, so the newest record always fits in what is kept.
inline constexpr std::size_t kLongestRecord = 64 << 10;

class HistoryFile final : public HistoryLog {
public:
    // `keep` is in bytes; at least kLongestRecord is kept.
    explicit HistoryFile(std::filesystem::path file, std::uintmax_t keep = kKeptBytes);

    const std::filesystem::path& path() const { return m_path; }
    // Makes the folder when needed; waits at most the lock wait for another writer.
    WriteResult append(const HistoryRecord& record) override;
    HistoryRead read() const override;
    std::string stamp() const override;
    void setLockWait(std::chrono::milliseconds wait) { m_lockWait = wait; }

private:
    // Rewrites the file (`size` bytes, open as `fd`) with its newest whole
    // lines of at most `m_keep` bytes once it holds more than a quarter more;
    // reads only those. Called with the lock held.
    WriteResult trimIfLong(int fd, std::uintmax_t size);

    std::filesystem::path m_path;
    std::uintmax_t m_keep;
    std::chrono::milliseconds m_lockWait{5000};
};

}  // namespace quorlane
