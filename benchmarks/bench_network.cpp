// Send and Sync through a real ser2net to the clock emulator on a
// pseudo-terminal, in each of ser2net's modes (telnet with RFC 2217, raw
// TCP), beside the same on the pseudo-terminal directly:
//  - Send of n cities: wall time over the fixed-wait floor (the 100 ms status
//    displays and the CharDelay pauses the link cannot avoid);
//  - Sync at random moments: how far from the second it names each time-set
//    message arrived (the emulator models the line at the speed set on it),
//    and how many arrived within 5 ms.
// The machine's load average is printed before and after, since the figures
// depend on how busy it is.
//
//   bench_network [--sends N] [--cities N] [--syncs N] [--seed S]

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "any_serial_port.h"
#include "clock.h"
#include "device_commands.h"
#include "history_file.h"
#include "device_emulator.h"
#include "ms_comm.h"
#include "profile.h"
#include "progress_view.h"
#include "ser2net_server.h"
#include "waiter.h"

namespace {

using namespace quorlane;
using namespace std::chrono;
using test::Ser2net;

constexpr double kSyncWindowMs = 5.0;

// Waits as the program does, adding up the fixed pauses asked for.
class TallyingWaiter final : public Waiter {
public:
    long long fixedMs = 0;
    double fixedTookMs = 0;  // what the fixed pauses really took
    void sleep(int ms) override {
        fixedMs += std::max(ms, 0);
        const auto start = steady_clock::now();
        m_inner.sleep(ms);
        fixedTookMs += duration<double, std::milli>(steady_clock::now() - start).count();
    }
    bool waitUntil(int ms, const std::function<bool()>& ready, Interrupt interrupt) override {
        return m_inner.waitUntil(ms, ready, interrupt);
    }
    long long nowMs() override { return m_inner.nowMs(); }
    void sleepUntil(const Clock& clock, SysNanos deadline) override { m_inner.sleepUntil(clock, deadline); }

private:
    EventLoopWaiter m_inner;
};

class Results final : public ResultSink {
public:
    void showResult(const ResultMessage& message) override {
        ok = !message.error && (message.text == kSendSuccess || message.text.empty());
        if (message.error) std::fprintf(stderr, "bench_network: %s\n", message.text.c_str());
    }
    void showWarning(const std::string& text) override { std::fprintf(stderr, "bench_network: %s\n", text.c_str()); }
    bool ok = false;
};

struct Config {
    int sends = 5;
    int cities = 2;
    int syncs = 20;
    unsigned seed = std::random_device{}();
};

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// A settings file naming `device` for COM1, with `cities` cities displayed.
void writeSettings(const std::filesystem::path& file, const std::string& device, int cities) {
    std::string names;
    for (int i = 1; i <= cities; ++i) names += (i > 1 ? "," : "") + std::string("City") + std::to_string(i);
    std::ofstream out(file);
    out << "[City]\nName=" << names << "\nDisplay=" << names << "\n";
    for (int i = 1; i <= cities; ++i) out << "[City" << i << "]\nAttr=+010000000\n";
    out << "[Ports]\nCOM1=" << device << "\n";
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

bool measureSend(const char* label, const std::string& device, const Config& config, const std::filesystem::path& dir) {
    writeSettings(dir / "Setting.ini", device, config.cities);
    Profile profile(dir / "Setting.ini");
    SystemClock clock;
    std::vector<std::string> display;
    for (int i = 1; i <= config.cities; ++i) display.push_back("City" + std::to_string(i));
    double wallMs = 0, fixedTookMs = 0;
    long long fixedMs = 0;
    std::vector<double> ratios;
    for (int run = 0; run < config.sends; ++run) {
        TallyingWaiter waiter;
        AnySerialPort port(waiter);
        CMSComm comm(port, profile);
        NullProgressView progress;
        Results results;
        // Each Send leaves its record, as it does for the operator.
        HistoryFile history(dir / "history.jsonl");
        DeviceContext ctx{profile, clock, comm, waiter, progress, results, history};
        const auto start = steady_clock::now();
        const Outcome outcome = sendCities(ctx, display);
        const double took = duration<double, std::milli>(steady_clock::now() - start).count();
        if (outcome != Outcome::Success || !results.ok) {
            std::fprintf(stderr, "bench_network: %s: the Send was not acknowledged\n", label);
            return false;
        }
        wallMs += took;
        fixedMs += waiter.fixedMs;
        fixedTookMs += waiter.fixedTookMs;
        ratios.push_back(took / double(waiter.fixedMs));
    }
    const double runs = config.sends;
    std::printf("send %-24s %d cities, %d runs: wall %.0f ms, fixed-wait floor %.0f ms (the pauses took %.0f ms); "
                "wall/floor mean %.4f, worst %.4f\n",
                label, config.cities, config.sends, wallMs / runs, double(fixedMs) / runs, fixedTookMs / runs,
                wallMs / double(fixedMs), *std::max_element(ratios.begin(), ratios.end()));
    std::fflush(stdout);
    return true;
}

// The newest time-set message's arrival minus the second it names, once the emulator has it.
std::optional<double> newestOffsetMs(const PtyDevice& device, std::size_t before) {
    for (int i = 0; i < 500 && device.arrivals().size() <= before; ++i) std::this_thread::sleep_for(milliseconds(2));
    const auto messages = device.messages();
    const auto arrivals = device.arrivals();
    if (arrivals.size() <= before) return std::nullopt;
    const auto offset = arrivalOffset(messages.back(), arrivals.back());
    if (!offset) return std::nullopt;
    return double(offset->count()) / 1e6;
}

bool measureSync(const char* label, const std::string& device, const PtyDevice& emulator, const Config& config,
                 const std::filesystem::path& dir, std::mt19937& random) {
    writeSettings(dir / "Setting.ini", device, 0);
    Profile profile(dir / "Setting.ini");
    SystemClock clock;
    EventLoopWaiter waiter;
    AnySerialPort port(waiter);
    CMSComm comm(port, profile);
    NullProgressView progress;
    Results results;
    HistoryFile history(dir / "history.jsonl");
    DeviceContext ctx{profile, clock, comm, waiter, progress, results, history};
    std::uniform_int_distribution<int> pause(0, 999);
    std::vector<double> offsets;
    for (int i = 0; i < config.syncs; ++i) {
        // A random moment within the second, as a button press or a timer would come.
        std::this_thread::sleep_for(milliseconds(pause(random)));
        const std::size_t before = emulator.arrivals().size();
        if (SyncClock(ctx) != Outcome::Success) return false;
        const auto offset = newestOffsetMs(emulator, before);
        if (!offset) {
            std::fprintf(stderr, "bench_network: %s: the emulator saw no time-set message\n", label);
            return false;
        }
        offsets.push_back(*offset);
    }
    const auto within = std::count_if(offsets.begin(), offsets.end(), [](double ms) { return std::fabs(ms) <= kSyncWindowMs; });
    std::printf("sync %-24s %d syncs: arrived min %+.2f ms, median %+.2f ms, 90th percentile %+.2f ms, max %+.2f ms; "
                "%ld of %d within %.0f ms (%.0f%%)\n",
                label, config.syncs, *std::min_element(offsets.begin(), offsets.end()), percentile(offsets, 0.5),
                percentile(offsets, 0.9), *std::max_element(offsets.begin(), offsets.end()), long(within), config.syncs,
                kSyncWindowMs, 100.0 * double(within) / config.syncs);
    std::fflush(stdout);
    return true;
}

int run(const Config& config) {
    const auto dir = std::filesystem::temp_directory_path() / ("bench_network_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::mt19937 random(config.seed);
    std::printf("seed %u; load average before: %s; %u processors\n", config.seed, loadAverage().c_str(),
                std::thread::hardware_concurrency());
    bool ok = true;
    {
        PtyDevice device;
        // The server starts its line wrongly for the clock: over RFC 2217 ours replaces it.
        Ser2net rfc2217({Ser2net::Mode::Rfc2217, device.path(), "1200n82"});
        Ser2net raw({Ser2net::Mode::Raw, device.path(), "9600n81"});
        struct Way {
            const char* label;
            std::string device;
        };
        for (const Way& way : {Way{"pseudo-terminal", device.path()}, Way{"ser2net rfc2217", rfc2217.url()},
                               Way{"ser2net raw", raw.url()}})
            ok = ok && measureSend(way.label, way.device, config, dir);
        for (const Way& way : {Way{"pseudo-terminal", device.path()}, Way{"ser2net rfc2217", rfc2217.url()},
                               Way{"ser2net raw", raw.url()}})
            ok = ok && measureSync(way.label, way.device, device, config, dir, random);
        if (!device.lineDifferences().empty())
            std::printf("the emulator saw line settings other than asked: %s\n", device.lineDifferences().front().c_str());
    }
    std::printf("load average after: %s\n", loadAverage().c_str());
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // the ports move their bytes in the event loop
    Config config;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sends" && i + 1 < argc) config.sends = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--cities" && i + 1 < argc) config.cities = std::clamp(std::atoi(argv[++i]), 1, 99);
        else if (arg == "--syncs" && i + 1 < argc) config.syncs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--seed" && i + 1 < argc) config.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else {
            std::fprintf(stderr, "usage: bench_network [--sends N] [--cities N] [--syncs N] [--seed S]\n");
            return 2;
        }
    }
    try {
        return run(config);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_network: %s\n", error.what());
        return 1;
    }
}
