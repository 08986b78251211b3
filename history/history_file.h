#pragma once
// The history file: one JSON line per device command. Several programs write
// it (the window, timed jobs, the command line), so each record is appended
// whole under the lock beside the file; the file keeps a bounded number of
// records (the oldest go first); reading it back skips, and counts, lines
// that are not records (torn by a crash, edited by hand).

#include <chrono>
#include <cstddef>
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

// Records kept once the file has grown past a quarter more than this.
inline constexpr std::size_t kKeptRecords = 4000;

class HistoryFile final : public HistoryLog {
public:
    explicit HistoryFile(std::filesystem::path file, std::size_t keep = kKeptRecords);

    const std::filesystem::path& path() const { return m_path; }
    // Makes the folder when needed; waits at most the lock wait for another writer.
    WriteResult append(const HistoryRecord& record) override;
    HistoryRead read() const override;
    std::string stamp() const override;
    void setLockWait(std::chrono::milliseconds wait) { m_lockWait = wait; }

private:
    // Rewrites the file (`size` bytes) with its newest `m_keep` records once
    // it holds more than a quarter more; called with the lock held.
    WriteResult trimIfLong(std::uintmax_t size);

    std::filesystem::path m_path;
    std::size_t m_keep;
    std::chrono::milliseconds m_lockWait{5000};
};

}  // namespace quorlane
