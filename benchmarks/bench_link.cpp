// Wall time of one acknowledged 49-byte message at 9600 baud over the real
// port and a pseudo-terminal emulator, beside the waits the link asks for
// (ACK display, CharDelay pause, output-drain and first-byte polls).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "device_emulator.h"
#include "ms_comm.h"
#include "profile.h"
#include "progress_view.h"
#include "qt_serial_port.h"
#include "send_with_ack.h"
#include "waiter.h"

namespace {

using namespace quorlane;

// Adds up what the link asked to wait for, by kind.
class TallyWaiter final : public Waiter {
public:
    void sleep(int ms) override {
        requestedMs += ms;
        if (ms == 50) ++polls50;
        if (ms == 10) ++polls10;
        m_inner.sleep(ms);
    }
    long requestedMs = 0;
    long polls50 = 0;
    long polls10 = 0;

private:
    EventLoopWaiter m_inner;
};

// A city-year message's length: header, fields, CR LF.
constexpr char kCityYear[] = "<ID01><01><2007><+0800><03250200><10280300>xxxx\r\n";
static_assert(sizeof kCityYear - 1 == 49);
const std::string kMessage = kCityYear;

void BM_AcknowledgedMessage(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("bench_link_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    PtyDevice device;
    std::ofstream(dir / "Setting.ini") << "[Ports]\nCOM1=" << device.path() << "\n";
    Profile profile(dir / "Setting.ini");
    QtSerialPort port;
    CMSComm comm(port, profile);
    comm.SetCommPort(1);
    comm.SetSettings("9600,N,8,1");
    comm.SetPortOpen(true);
    TallyWaiter waiter;
    NullProgressView progress;

    for (auto _ : state) {
        if (!SendWithAck(comm, waiter, progress, profile, kMessage, true)) state.SkipWithError("no acknowledgement");
    }
    comm.SetPortOpen(false);
    const auto n = static_cast<double>(state.iterations());
    state.counters["requested_wait_ms"] = waiter.requestedMs / n;
    state.counters["drain_polls"] = waiter.polls50 / n - 1;  // one 50 ms wait is the CharDelay pause
    state.counters["first_byte_polls"] = waiter.polls10 / n;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AcknowledgedMessage)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // the port moves its bytes in the event loop
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
