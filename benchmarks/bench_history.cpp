// What the history costs: appending one record (under the lock) to files of
// several sizes, the rewrite that keeps it bounded, reading a full history
// back, and the load state the window works out from it.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "history_file.h"
#include "load_state.h"

namespace {

namespace fs = std::filesystem;
using namespace quorlane;
using namespace std::chrono;

const ClockKey kClock{"/etc/quorlane/studio.ini", "/dev/ttyUSB0", 1};

class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "quorlane-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_dir = pattern;
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    fs::path file() const { return m_dir / "history.jsonl"; }

private:
    fs::path m_dir;
};

// A Send of 41 messages (four cities) as the device commands record it.
HistoryRecord sendRecord(int i) {
    HistoryRecord r;
    r.time = SysMillis{sys_days{2026y / December / 13}} + seconds(i);
    r.clock = kClock;
    r.command = i % 2 ? RecordCommand::Sync : RecordCommand::Send;
    r.origin = "command line";
    r.outcome = RecordOutcome::Acknowledged;
    r.acknowledged = r.messages = 41;
    r.digest = bytesDigest(std::to_string(i));
    r.firstYear = 2026;
    for (int slot = 0; slot < 4; ++slot) r.slotDigests.push_back(slotDigest(std::to_string(i * 10 + slot)));
    r.hostClock = "synchronised";
    r.hostClockMaxError = milliseconds(12);
    r.tzdata = "2025b";
    return r;
}

void fill(HistoryFile& history, int records) {
    for (int i = 0; i < records; ++i)
        if (!history.append(sendRecord(i))) throw std::runtime_error("append failed");
}

// Records that fill a history to its bound in bytes.
int recordsAtTheBound() {
    return int(kKeptBytes / (toJsonLine(sendRecord(0)).size() + 1));
}

// One append to a file that already holds `range(0)` records and does not grow
// past its bound.
void BM_Append(benchmark::State& state) {
    Folder folder;
    const int held = int(state.range(0));
    HistoryFile history(folder.file(), std::uintmax_t(1) << 40);
    fill(history, held);
    int i = held;
    for (auto _ : state)
        if (!history.append(sendRecord(i++))) state.SkipWithError("append failed");
    state.counters["bytes_per_record"] = double(fs::file_size(folder.file())) / double(i);
}
BENCHMARK(BM_Append)->Arg(0)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// Appends to a history held at its bound: most append, one in about a
// thousand rewrites the file down to its newest kKeptBytes.
void BM_AppendAtTheBound(benchmark::State& state) {
    Folder folder;
    HistoryFile history(folder.file());
    const int held = recordsAtTheBound();
    fill(history, held);
    int i = held;
    for (auto _ : state)
        if (!history.append(sendRecord(i++))) state.SkipWithError("append failed");
    state.counters["records_held"] = double(history.read().records.size());
}
BENCHMARK(BM_AppendAtTheBound)->Unit(benchmark::kMicrosecond);

void BM_ReadFullHistory(benchmark::State& state) {
    Folder folder;
    HistoryFile history(folder.file());
    fill(history, recordsAtTheBound());
    for (auto _ : state) benchmark::DoNotOptimize(history.read());
}
BENCHMARK(BM_ReadFullHistory)->Unit(benchmark::kMillisecond);

// A history that holds one line of 50 MB (written by hand, or by a program
// gone wrong) and a few records after it: what reading it back costs.
void BM_ReadAfterAHugeLine(benchmark::State& state) {
    Folder folder;
    {
        std::FILE* out = std::fopen(folder.file().c_str(), "w");
        if (!out) throw std::runtime_error("cannot write the history");
        const std::string huge(50 << 20, 'x');
        std::fwrite(huge.data(), 1, huge.size(), out);
        std::fputc('\n', out);
        for (int i = 0; i < 10; ++i) std::fprintf(out, "%s\n", toJsonLine(sendRecord(i)).c_str());
        std::fclose(out);
    }
    HistoryFile history(folder.file());
    for (auto _ : state) benchmark::DoNotOptimize(history.read());
}
BENCHMARK(BM_ReadAfterAHugeLine)->Unit(benchmark::kMillisecond);

// The load state from a full history, as the window and upkeep work it out.
void BM_LoadState(benchmark::State& state) {
    std::vector<HistoryRecord> records;
    for (int i = 0; i < recordsAtTheBound(); ++i) records.push_back(sendRecord(i));
    const std::vector<std::string> now(41, std::string(49, 'x'));
    for (auto _ : state) benchmark::DoNotOptimize(loadStateOf(records, kClock, now, 2026));
}
BENCHMARK(BM_LoadState)->Unit(benchmark::kMicrosecond);

}  // namespace
