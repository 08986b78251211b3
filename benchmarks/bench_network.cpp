// Send and Sync through a real ser2net to the clock emulator on a
// pseudo-terminal, in each of ser2net's modes (telnet with RFC 2217, raw
// TCP, and RFC 2217 with ser2net's chardelay off and TCP_NODELAY on), beside the same on the
// pseudo-terminal directly. The emulator answers at the line's speed, as a
// clock on a real line does.
//  - Send of n cities: wall time over its physical floor: the fixed waits
//    (the 100 ms status displays and the CharDelay pauses) plus every
//    message's and every answer's time on the line;
//  - Sync at random moments: how far from the second it names each time-set
//    message arrived (the emulator models the line at the speed set on it),
//    the 99th percentile, how many arrived within 1 ms and within 5 ms, how
//    many named a later second than the first after the call, and when the
//    program had handed each message to the driver or socket against its
//    moment (its own lateness, apart from the path's).
// The machine's load average is printed before and after, since the figures
// depend on how busy it is.
//
//   bench_network [--sends N] [--cities N] [--syncs N] [--seed S]
//                 [--stress CPUS] [--without-real-time]
//
// --stress runs `stress-ng --cpu CPUS` while the syncs are measured.
// --without-real-time measures Sync as a user without the limits a service
// unit grants: this program gives up CAP_SYS_NICE and CAP_IPC_LOCK first, so
// Sync runs at normal priority with its memory unlocked. Run as root, the
// emulator and ser2net serve the line under SCHED_FIFO either way: they stand
// for the clock and a server of their own, which the load does not reach.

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

#include <csignal>

#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "any_serial_port.h"
#include "clock.h"
#include "device_commands.h"
#include "history_file.h"
#include "device_emulator.h"
#include "ms_comm.h"
#include "profile.h"
#include "progress_view.h"
#include "real_time.h"
#include "send_with_ack.h"
#include "ser2net_server.h"
#include "messages.h"
#include "line_timing.h"
#include "waiter.h"

namespace {

using namespace quorlane;
using namespace std::chrono;
using test::Ser2net;

constexpr int kBaud = 9600;  // the line's speed, as the settings leave it
constexpr int kLineFifoPriority = 30;  // the emulator and ser2net: above Sync's own 10

// A byte's time on the line at kBaud, 10 bits a byte.
double byteMs() { return 10.0 * 1000.0 / kBaud; }

// The program's port, noting when each write had been handed to the
// driver or the socket: the sender's own lateness, apart from the path's.
class TimedPort final : public SerialPort {
public:
    explicit TimedPort(Waiter& waiter) : m_port(waiter) {}
    void open(const std::string& device, const LineSettings& settings) override { m_port.open(device, settings); }
    void close() override { m_port.close(); }
    bool isOpen() const override { return m_port.isOpen(); }
    void discardOutput() override { m_port.discardOutput(); }
    void discardInput() override { m_port.discardInput(); }
    void writeAll(std::string_view bytes) override {
        m_port.writeAll(bytes);
        wroteAt = system_clock::now();
    }
    std::size_t bytesToWrite() override { return m_port.bytesToWrite(); }
    std::size_t bytesAvailable() override { return m_port.bytesAvailable(); }
    std::string readAll() override { return m_port.readAll(); }
    system_clock::time_point wroteAt{};

private:
    AnySerialPort m_port;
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
    int stressCpus = 0;
    bool withoutRealTime = false;
};

// Gives up the capabilities that let root have SCHED_FIFO and locked memory
// beyond its limits, for the calling thread (the one that runs Sync).
bool dropRealTimeCapabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (int cap : {CAP_SYS_NICE, CAP_IPC_LOCK}) {
        data[cap / 32].effective &= ~(1u << (cap % 32));
        data[cap / 32].permitted &= ~(1u << (cap % 32));
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// The calling thread back to ordinary scheduling.
void setOrdinary() {
    sched_param param{};
    ::pthread_setschedparam(::pthread_self(), SCHED_OTHER, &param);
}

// stress-ng loading `cpus` processors for as long as it lives.
class Stress {
public:
    explicit Stress(int cpus) {
        if (cpus <= 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execlp("stress-ng", "stress-ng", "--cpu", std::to_string(cpus).c_str(), "--quiet",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::this_thread::sleep_for(milliseconds(500));  // let it spread over the processors
        if (m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            throw std::runtime_error("stress-ng did not start (scripts/setup.sh installs it)");
        }
    }
    ~Stress() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    Stress(const Stress&) = delete;
    Stress& operator=(const Stress&) = delete;

private:
    pid_t m_pid = -1;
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

// The servers share one pseudo-terminal: one that has just let go of the line
// puts its first settings back on it when it closes the device, which must not
// land in the next one's measurement.
void settle() { std::this_thread::sleep_for(milliseconds(500)); }

bool measureSend(const char* label, const std::string& device, const PtyDevice& emulator, const Config& config,
                 const std::filesystem::path& dir) {
    settle();
    writeSettings(dir / "Setting.ini", device, config.cities);
    Profile profile(dir / "Setting.ini");
    SystemClock clock;
    std::vector<std::string> display;
    for (int i = 1; i <= config.cities; ++i) display.push_back("City" + std::to_string(i));
    // What each acknowledged message cannot do without: its status shown,
    // and one CharDelay after its answer to see that nothing more comes.
    const double fixedPerMessage = kStatusShowMs + LinkTiming::read(profile).charDelayMs;
    double wallMs = 0, floorMs = 0, fixedMs = 0, lineMs = 0;
    std::vector<double> ratios;
    for (int run = 0; run < config.sends; ++run) {
        EventLoopWaiter waiter;
        AnySerialPort port(waiter);
        CMSComm comm(port, profile);
        NullProgressView progress;
        Results results;
        // Each Send leaves its record, as it does for the operator.
        HistoryFile history(dir / "history.jsonl");
        DeviceContext ctx{profile, clock, comm, waiter, progress, results, history};
        const std::size_t before = emulator.messages().size();
        const auto start = steady_clock::now();
        const Outcome outcome = sendCities(ctx, display);
        const double took = duration<double, std::milli>(steady_clock::now() - start).count();
        if (outcome != Outcome::Success || !results.ok) {
            std::fprintf(stderr, "bench_network: %s: the Send was not acknowledged\n", label);
            return false;
        }
        // Every message with its CR LF out, and its answer ("<IDnn>ACK" CR LF) back.
        const std::vector<std::string> messages = emulator.messages();
        double bytes = 0;
        for (std::size_t i = before; i < messages.size(); ++i) bytes += double(messages[i].size() + 2 + 11);
        const double onLine = bytes * byteMs();
        const double fixed = fixedPerMessage * double(messages.size() - before);
        wallMs += took;
        fixedMs += fixed;
        lineMs += onLine;
        floorMs += fixed + onLine;
        ratios.push_back(took / (fixed + onLine));
    }
    const double runs = config.sends;
    std::printf("send %-42s %d cities, %d runs: wall %.0f ms, physical floor %.0f ms (fixed waits %.0f ms, "
                "on the line %.0f ms); wall/floor mean %.4f, worst %.4f\n",
                label, config.cities, config.sends, wallMs / runs, floorMs / runs, fixedMs / runs, lineMs / runs,
                wallMs / floorMs, *std::max_element(ratios.begin(), ratios.end()));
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
    settle();
    writeSettings(dir / "Setting.ini", device, 0);
    Profile profile(dir / "Setting.ini");
    SystemClock clock;
    EventLoopWaiter waiter;
    TimedPort port(waiter);
    CMSComm comm(port, profile);
    NullProgressView progress;
    Results results;
    HistoryFile history(dir / "history.jsonl");
    DeviceContext ctx{profile, clock, comm, waiter, progress, results, history};
    std::uniform_int_distribution<int> pause(0, 999);
    std::vector<double> offsets, written;
    int secondMore = 0, realTime = 0, locked = 0;
    for (int i = 0; i < config.syncs; ++i) {
        // A random moment within the second, as a button press or a timer would come.
        std::this_thread::sleep_for(milliseconds(pause(random)));
        const std::size_t before = emulator.arrivals().size();
        const auto began = system_clock::now();
        if (SyncClock(ctx) != Outcome::Success) return false;
        const auto offset = newestOffsetMs(emulator, before);
        if (!offset) {
            std::fprintf(stderr, "bench_network: %s: the emulator saw no time-set message\n", label);
            return false;
        }
        offsets.push_back(*offset);
        // The second named is normally the first one after the call's start.
        if (const auto named = timeSetSecond(emulator.messages().back())) {
            if (*named - began > milliseconds(1030)) ++secondMore;
            // Due when the message's 18 bytes still had their time on the line before the second.
            written.push_back(duration<double, std::milli>(port.wroteAt - (*named - microseconds(18 * 10'000'000LL / kBaud)))
                                  .count());
        }
        const HistoryRead read = history.read();
        if (!read.records.empty()) {
            realTime += read.records.back().realTime.value_or(false);
            locked += read.records.back().memoryLocked.value_or(false);
        }
    }
    const auto within = [&](double ms) {
        return long(std::count_if(offsets.begin(), offsets.end(), [ms](double o) { return std::fabs(o) <= ms; }));
    };
    std::vector<double> magnitude;
    for (double o : offsets) magnitude.push_back(std::fabs(o));
    std::printf("sync %-42s %d syncs: arrived min %+.2f ms, median %+.2f ms, 99th percentile |%.2f| ms, max %+.2f ms; "
                "%ld within 1 ms, %ld within 5 ms; %d named a second more than 1.03 s after the call (a late "
                "wake-up, or a slow opening); real-time %d, memory locked %d\n",
                label, config.syncs, *std::min_element(offsets.begin(), offsets.end()), percentile(offsets, 0.5),
                percentile(magnitude, 0.99), *std::max_element(offsets.begin(), offsets.end()), within(1.0), within(5.0),
                secondMore, realTime, locked);
    if (!written.empty())
        std::printf("     %-42s handed to the driver or socket after its moment: median %+.3f ms, 99th percentile %+.3f "
                    "ms, max %+.3f ms\n",
                    "", percentile(written, 0.5), percentile(written, 0.99),
                    *std::max_element(written.begin(), written.end()));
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
        EmulatorOptions options;
        options.paced = true;
        options.baud = kBaud;
        options.fifoPriority = ::geteuid() == 0 ? kLineFifoPriority : 0;
        PtyDevice device(options);
        if (const std::string refused = device.fifoRefusal(); !refused.empty())
            std::printf("the emulator serves as any thread (%s): under load its arrivals come late\n", refused.c_str());
        // ser2net inherits the real-time priority from the thread that starts it.
        const bool fifo = options.fifoPriority > 0 && setThreadFifo(kLineFifoPriority).empty();
        // The server starts its line wrongly for the clock: over RFC 2217 ours replaces it.
        Ser2net rfc2217({Ser2net::Mode::Rfc2217, device.path(), "1200n82"});
        Ser2net quick({Ser2net::Mode::Rfc2217, device.path(), "1200n82", "127.0.0.1", false, true});
        Ser2net raw({Ser2net::Mode::Raw, device.path(), "9600n81"});
        if (fifo) setOrdinary();
        if (config.withoutRealTime && !dropRealTimeCapabilities()) {
            std::fprintf(stderr, "bench_network: could not give up CAP_SYS_NICE and CAP_IPC_LOCK\n");
            return 1;
        }
        struct Way {
            const char* label;
            std::string device;
        };
        const std::vector<Way> ways{{"pseudo-terminal", device.path()},
                                    {"ser2net rfc2217", rfc2217.url()},
                                    {"ser2net rfc2217, chardelay off, nodelay", quick.url()},
                                    {"ser2net raw", raw.url()}};
        for (const Way& way : ways) ok = ok && measureSend(way.label, way.device, device, config, dir);
        {
            const Stress stress(config.stressCpus);
            if (config.stressCpus > 0) std::printf("syncs under stress-ng --cpu %d\n", config.stressCpus);
            for (const Way& way : ways) ok = ok && measureSync(way.label, way.device, device, config, dir, random);
        }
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
        else if (arg == "--stress" && i + 1 < argc) config.stressCpus = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--without-real-time") config.withoutRealTime = true;
        else {
            std::fprintf(stderr, "usage: bench_network [--sends N] [--cities N] [--syncs N] [--seed S] [--stress CPUS] "
                                 "[--without-real-time]\n");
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
