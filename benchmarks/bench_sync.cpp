// How close to the second it names the time-set message arrives: Sync run at
// random moments over the real port against the emulator on a
// pseudo-terminal, which models the line at the port's speed. Prints every
// offset and the distribution (median, 90th percentile, maximum).
//
//   bench_sync [--runs N] [--baud B]... [--seed S] [--at-once]
//
// --at-once measures the way Sync used to work for comparison: the time read
// and rounded down to the second, sent as soon as the port is open.
// Beside each arrival it prints how late the write itself began against the
// moment it was due, which tells the sender's lateness from the emulator's.

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "clock.h"
#include "device_commands.h"
#include "history_file.h"
#include "device_emulator.h"
#include "messages.h"
#include "ms_comm.h"
#include "profile.h"
#include "progress_view.h"
#include "port.h"
#include "qt_serial_port.h"
#include "send_with_ack.h"
#include "waiter.h"

namespace {

using namespace quorlane;
using namespace std::chrono;

// The real port, noting when each write began, so the sender's own lateness
// can be told apart from the emulator's (which reads the bytes on a thread of
// its own and may be woken late on a busy machine).
class TimedPort final : public SerialPort {
public:
    void open(const std::string& device, const LineSettings& settings) override { m_port.open(device, settings); }
    void close() override { m_port.close(); }
    bool isOpen() const override { return m_port.isOpen(); }
    void discardOutput() override { m_port.discardOutput(); }
    void writeAll(std::string_view bytes) override {
        lastWrite = system_clock::now();
        m_port.writeAll(bytes);
    }
    std::size_t bytesToWrite() override { return m_port.bytesToWrite(); }
    std::size_t bytesAvailable() override { return m_port.bytesAvailable(); }
    std::string readAll() override { return m_port.readAll(); }
    system_clock::time_point lastWrite{};

private:
    QtSerialPort m_port;
};

class NoResults final : public ResultSink {
public:
    void showResult(const ResultMessage& message) override {
        if (message.error) std::fprintf(stderr, "bench_sync: %s\n", message.text.c_str());
    }
    void showWarning(const std::string& text) override { std::fprintf(stderr, "bench_sync: %s\n", text.c_str()); }
};

struct Config {
    int runs = 30;
    std::vector<int> bauds;
    unsigned seed = std::random_device{}();
    bool atOnce = false;
};

// The old Sync: the time read before the port opens, rounded down, sent at once.
void syncAtOnce(DeviceContext& ctx) {
    const std::string message = timeSetMessage(ctx.clock.nowUtc());
    ctx.comm.SetCommPort(1);
    ctx.comm.SetSettings(DeviceSettings::read(ctx.profile).lineSettings());
    ctx.comm.SetPortOpen(true);
    SendWithAck(ctx.comm, ctx.waiter, ctx.progress, LinkTiming::read(ctx.profile), message, false);
    ctx.comm.SetPortOpen(false);
}

struct Measured {
    double arrivedMs = NAN;  // arrival (last byte over the modelled line) minus the second named
    double writtenMs = NAN;  // the write's start minus the moment it was due (the second less the line time)
};

// The newest time-set message, once the emulator has it.
Measured measure(const PtyDevice& device, std::size_t before, system_clock::time_point wroteAt, int baud) {
    for (int i = 0; i < 500 && device.arrivals().size() <= before; ++i) std::this_thread::sleep_for(milliseconds(2));
    const auto messages = device.messages();
    const auto arrivals = device.arrivals();
    Measured m;
    if (arrivals.size() <= before) return m;
    const auto offset = arrivalOffset(messages.back(), arrivals.back());
    const auto named = timeSetSecond(messages.back());
    if (!offset || !named) return m;
    m.arrivedMs = double(offset->count()) / 1e6;
    const auto due = *named - nanoseconds(18LL * 10 * 1'000'000'000 / baud);
    m.writtenMs = double(duration_cast<nanoseconds>(wroteAt - due).count()) / 1e6;
    return m;
}

double percentile(const std::vector<double>& sorted, double p) {
    const std::size_t rank = static_cast<std::size_t>(std::ceil(p * double(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

void report(const char* label, int baud, std::vector<double> offsets, std::vector<double> written) {
    std::sort(offsets.begin(), offsets.end());
    std::sort(written.begin(), written.end());
    const auto within = std::count_if(offsets.begin(), offsets.end(), [](double ms) { return std::fabs(ms) <= 25.0; });
    std::printf("%s at %d baud, %zu syncs: arrived min %+.1f ms, median %+.1f ms, 90th percentile %+.1f ms, "
                "max %+.1f ms; %ld of %zu within 25 ms\n",
                label, baud, offsets.size(), offsets.front(), percentile(offsets, 0.5), percentile(offsets, 0.9),
                offsets.back(), long(within), offsets.size());
    std::printf("  written after its moment: median %+.2f ms, 90th percentile %+.2f ms, max %+.2f ms\n",
                percentile(written, 0.5), percentile(written, 0.9), written.back());
}

int run(const Config& config) {
    const auto dir = std::filesystem::temp_directory_path() / ("bench_sync_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    PtyDevice device;
    std::mt19937 random(config.seed);
    std::uniform_int_distribution<int> pause(0, 999);
    std::printf("seed %u; offsets are arrival minus the second named (positive: late)\n", config.seed);

    for (int baud : config.bauds) {
        std::ofstream(dir / "Setting.ini") << "[Ports]\nCOM1=" << device.path() << "\n[Send]\nBaud=" << baud << "\n";
        Profile profile(dir / "Setting.ini");
        SystemClock clock;
        TimedPort port;
        CMSComm comm(port, profile);
        EventLoopWaiter waiter;
        NullProgressView progress;
        NoResults results;
        HistoryFile history(dir / "history.jsonl");
        DeviceContext ctx{profile, clock, comm, waiter, progress, results, history};

        std::vector<double> offsets, written;
        int retried = 0;
        for (int i = 0; i < config.runs; ++i) {
            // A random moment within the second, as a button press or a timer would come.
            std::this_thread::sleep_for(milliseconds(pause(random)));
            const std::size_t before = device.arrivals().size();
            const auto began = steady_clock::now();
            if (config.atOnce) syncAtOnce(ctx);
            else if (SyncClock(ctx) != Outcome::Success) return 1;
            // A wait of more than a second: a late wake-up made Sync wait for the next second.
            if (steady_clock::now() - began > milliseconds(1050)) ++retried;
            const Measured m = measure(device, before, port.lastWrite, baud);
            if (std::isnan(m.arrivedMs)) {
                std::fprintf(stderr, "bench_sync: the emulator saw no time-set message\n");
                return 1;
            }
            std::printf("  %2d: arrived %+8.1f ms (written %+8.2f ms after its moment)\n", i + 1, m.arrivedMs, m.writtenMs);
            std::fflush(stdout);
            offsets.push_back(m.arrivedMs);
            written.push_back(m.writtenMs);
        }
        report(config.atOnce ? "sent at once (as before)" : "on the second", baud, offsets, written);
        std::printf("  %d of %zu waited a second more after waking late\n", retried, offsets.size());
    }
    std::filesystem::remove_all(dir);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // the port moves its bytes in the event loop
    Config config;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--at-once") config.atOnce = true;
        else if (arg == "--runs" && i + 1 < argc) config.runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--baud" && i + 1 < argc) config.bauds.push_back(std::max(50, std::atoi(argv[++i])));
        else if (arg == "--seed" && i + 1 < argc) config.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else {
            std::fprintf(stderr, "usage: bench_sync [--runs N] [--baud B]... [--seed S] [--at-once]\n");
            return 2;
        }
    }
    if (config.bauds.empty()) config.bauds.push_back(9600);
    return run(config);
}
