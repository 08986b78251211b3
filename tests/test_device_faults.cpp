// Device faults end to end: the command line's Send and format commands run
// in-process over the real serial port (QtSerialPort with the event-loop
// waiter) against a clock on a pseudo-terminal that is silent, late, noisy,
// chattering, answers in pieces or is unplugged mid-run. Each run must end
// with the right exit status and text, leave the port closed and leave
// Setting.ini as it was (or, for an acknowledged format, changed in that key only).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "cli.h"
#include "fixed_clock.h"
#include "device_emulator.h"
#include "pinned_clock.h"
#include "qt_serial_port.h"
#include "temp_settings.h"
#include "waiter.h"

using namespace quorlane;
using namespace std::chrono;

namespace {

// One city on display, and a link with two attempts, a second for the first
// reply byte (where a count depends on a reply arriving in time, a loaded
// machine must not change it) and 10 ms between reads.
const std::string kSettings =
    "[City]\nName=Paris\nDisplay=Paris\n"
    "[Paris]\nAttr=+010010100\nRule=14002010040090200\n2007=0325010010280200\n"
    "[Send]\nRepeat=1\nDelay=1000\nCharDelay=10\n";

// Any run that takes longer than this is hung; the process is stopped.
constexpr unsigned kHangSeconds = 60;

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "test_device_faults";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The real port, remembering whether it was still open when the command let go of it.
class WatchedPort final : public SerialPort {
public:
    explicit WatchedPort(bool& openAtEnd) : m_openAtEnd(openAtEnd) {}
    ~WatchedPort() override { m_openAtEnd = m_port.isOpen(); }
    void open(const std::string& device, const LineSettings& settings) override { m_port.open(device, settings); }
    void close() override { m_port.close(); }
    bool isOpen() const override { return m_port.isOpen(); }
    void discardOutput() override { m_port.discardOutput(); }
    void writeAll(std::string_view bytes) override { m_port.writeAll(bytes); }
    std::size_t bytesToWrite() override { return m_port.bytesToWrite(); }
    std::size_t bytesAvailable() override { return m_port.bytesAvailable(); }
    std::string readAll() override { return m_port.readAll(); }

private:
    QtSerialPort m_port;
    bool& m_openAtEnd;
};

struct CliRun {
    int status = -1;
    std::string out, err;
    bool portOpenAtEnd = true;
    long long ms = 0;
};

CliRun runCommand(const test::TempSettings& dir, const std::string& device, const std::vector<std::string>& command) {
    application();
    FixedClock clock = test::march2007Clock();
    EventLoopWaiter waiter;
    std::ostringstream out, err;
    CliRun run;
    CliEnv env{out, err, {dir.dir(), dir.path()}, clock, [&] { return std::make_unique<WatchedPort>(run.portOpenAtEnd); }, waiter};
    std::vector<std::string> args{"--device", device};
    args.insert(args.end(), command.begin(), command.end());

    const auto start = steady_clock::now();
    ::alarm(kHangSeconds);  // a hang ends the test process instead of stalling the suite
    run.status = runCli(args, env);
    ::alarm(0);
    run.ms = duration_cast<milliseconds>(steady_clock::now() - start).count();
    run.out = out.str();
    run.err = err.str();
    return run;
}

// A device on a pseudo-terminal that answers the Nth message with script(N)
// (counting from 0), so a reply can be split over two attempts.
class ScriptedDevice {
public:
    explicit ScriptedDevice(std::function<std::string(int)> script) : m_script(std::move(script)) {
        char name[256] = {};
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
        m_path = name;
        termios tio{};
        ::tcgetattr(m_slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedDevice() {
        m_stop = true;
        m_thread.join();
        ::close(m_master);
        ::close(m_slave);
    }
    const std::string& path() const { return m_path; }
    int messages() const { return m_count.load(); }

private:
    void serve() {
        std::string pending;
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
            char buffer[512];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0) continue;
            pending.append(buffer, std::size_t(n));
            for (std::size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
                pending.erase(0, end + 2);
                const std::string reply = m_script(m_count++);
                if (!reply.empty() && ::write(m_master, reply.data(), reply.size()) < 0) return;
            }
        }
    }

    std::function<std::string(int)> m_script;
    int m_master = -1, m_slave = -1;
    std::string m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_count{0};
    std::thread m_thread;
};

void expectOnlyFormatAdded(const std::string& before, const std::string& after) {
    EXPECT_EQ(after, before + "\n[Display]\nFormat=1\n");
}

struct EmulatorCase {
    const char* name;
    EmulatorOptions options;
    std::vector<std::string> command;
    int status;
    const char* out;
    int messages;  // what the device received; -1 when it depends on timing
};

EmulatorOptions with(std::function<void(EmulatorOptions&)> set) {
    EmulatorOptions o;
    set(o);
    return o;
}

}  // namespace

TEST(DeviceFaults, EmulatorFaultsEndWithTheRightResult) {
    const std::vector<EmulatorCase> cases = {
        // Clear memory goes out twice unanswered, and Send stops there.
        {"silent", with([](auto& o) { o.silent = true; }), {"send"}, kExitNotAcknowledged, "Error occur between sending!\n", 2},
        // Answers 3 s late, long after both attempts of a second gave up.
        {"late", with([](auto& o) { o.delayMs = 3000; }), {"format", "24"}, kExitNotAcknowledged,
         "Error occur between sending!\n", 2},
        // Noise before every acknowledgement is skipped.
        {"garbage", with([](auto& o) { o.garbage = true; }), {"send"}, kExitOk, "Quorlane Sending Success!\n", 11},
        // The first message goes unanswered; its repetition is acknowledged.
        {"drop first", with([](auto& o) { o.drop = 1; }), {"send"}, kExitOk, "Quorlane Sending Success!\n", 12},
        // The first city-year message goes unanswered, both its attempts; the rest go on.
        {"ignore one", with([](auto& o) { o.ignore = {2}; }), {"send"}, kExitNotAcknowledged,
         "Error occur between sending!\n", 12},
        // A different device number never acknowledges.
        {"other device", with([](auto& o) { o.ids = {5}; }), {"send"}, kExitNotAcknowledged,
         "Error occur between sending!\n", 2},
        // A loopback plug: each message comes back whole, and nothing acknowledges it.
        {"loopback", with([](auto& o) { o.echo = o.silent = true; }), {"send"}, kExitNotAcknowledged,
         "Error occur between sending!\n", 2},
        // An adapter that echoes in front of a clock: the clock's answer after the echo counts.
        {"echo and clock", with([](auto& o) { o.echo = true; }), {"send"}, kExitOk, "Quorlane Sending Success!\n", 11},
    };
    for (const EmulatorCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempSettings dir(kSettings);
        PtyDevice device(c.options);
        const CliRun run = runCommand(dir, device.path(), c.command);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_FALSE(run.portOpenAtEnd);
        EXPECT_EQ(dir.read(), kSettings);
        if (c.messages >= 0) {
            EXPECT_EQ(int(device.messages().size()), c.messages);
        }
        if (c.options.echo && c.options.silent) {
            EXPECT_NE(run.err.find("Clear Memory: the line echoes: the message itself came back, not its "
                                   "acknowledgement"),
                      std::string::npos)
                << run.err;
        }
        EXPECT_EQ(device.lineDifferences(), std::vector<std::string>{});
        std::printf("%-12s exit %d after %lld ms\n", c.name, run.status, run.ms);
    }
}

TEST(DeviceFaults, ChatteringDeviceIsCutOffAndItsAcknowledgementFound) {
    // Reading pauses of 30 ms never find the line quiet (noise every 20 ms):
    // the reply is cut off after the collect limit and searched as it is.
    const std::string settings = "[Send]\nRepeat=0\nDelay=100\nCharDelay=30\n";
    test::TempSettings dir(settings);
    PtyDevice device(with([](auto& o) { o.chatter = true; }));
    const CliRun run = runCommand(dir, device.path(), {"format", "24"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.out, "Quorlane Setting Success!\n");
    EXPECT_FALSE(run.portOpenAtEnd);
    expectOnlyFormatAdded(settings, dir.read());
    std::printf("chatter      exit %d after %lld ms\n", run.status, run.ms);
}

TEST(DeviceFaults, AcknowledgementSplitAcrossAttempts) {
    // "<ID00>A" answers the first transmission (too short to count); "CK\r\n"
    // answers the repetition and completes it.
    ScriptedDevice device([](int n) -> std::string {
        if (n == 0) return "<ID00>A";
        if (n == 1) return "CK\r\n";
        return "<ID00>ACK\r\n";
    });
    test::TempSettings dir(kSettings);
    const CliRun run = runCommand(dir, device.path(), {"send"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.out, "Quorlane Sending Success!\n");
    EXPECT_EQ(device.messages(), 12);  // clear memory twice, then ten city-year messages
    EXPECT_FALSE(run.portOpenAtEnd);
    EXPECT_EQ(dir.read(), kSettings);
}

TEST(DeviceFaults, CablePulledDuringSend) {
    // The device hangs up after its third message, in the middle of the city's ten.
    test::TempSettings dir(kSettings);
    PtyDevice device(with([](auto& o) { o.closeAfter = 3; }));
    const CliRun run = runCommand(dir, device.path(), {"send"});
    EXPECT_EQ(run.status, kExitPort) << run.err;
    EXPECT_NE(run.err.find(device.path()), std::string::npos) << run.err;
    // The reason comes with it, never an empty one.
    EXPECT_EQ(run.err.find(device.path() + ": \n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(device.path() + ":  (at"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(run.portOpenAtEnd);
    EXPECT_EQ(dir.read(), kSettings);
    std::printf("cable pulled exit %d after %lld ms: %s\n", run.status, run.ms, run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1).c_str());
}

TEST(DeviceFaults, CablePulledBeforeTheFormatIsAcknowledged) {
    // Unplugged at once: nothing acknowledged, so the format is not stored.
    test::TempSettings dir(kSettings);
    PtyDevice device(with([](auto& o) { o.closeAfter = 0; }));
    const CliRun run = runCommand(dir, device.path(), {"format", "24"});
    EXPECT_EQ(run.status, kExitPort) << run.err;
    EXPECT_FALSE(run.portOpenAtEnd);
    EXPECT_EQ(dir.read(), kSettings);
}

TEST(DeviceFaults, SignalCancelsSendAfterTheMessageInFlight) {
    // The clock answers 800 ms late; the signal comes during the second message.
    struct Case {
        int signal;
        int status;
    };
    for (const Case& c : {Case{SIGINT, kExitInterrupted}, Case{SIGTERM, kExitTerminated}}) {
        SCOPED_TRACE(c.signal);
        const std::string settings = "[City]\nName=Paris\nDisplay=Paris\n[Paris]\nAttr=+010010100\n"
                                     "[Send]\nDelay=2000\nCharDelay=10\n";
        test::TempSettings dir(settings);
        PtyDevice device(with([](auto& o) { o.delayMs = 800; }));
        application();
        QTimer signalLater;  // scoped: it can only fire while this command waits
        signalLater.setSingleShot(true);
        QObject::connect(&signalLater, &QTimer::timeout, [&] { ::raise(c.signal); });
        signalLater.start(1200);
        const CliRun run = runCommand(dir, device.path(), {"send"});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, "Cancelled\n");
        EXPECT_FALSE(run.portOpenAtEnd);
        EXPECT_EQ(dir.read(), settings);
        EXPECT_EQ(device.messages().size(), 2u);  // clear memory, then the one in flight
        std::printf("signal %d    exit %d after %lld ms\n", c.signal, run.status, run.ms);
    }
}
