// Wall time of one acknowledged 49-byte message at 9600 baud over the real
// port and a pseudo-terminal emulator, beside the waits the link asks for
// (ACK display, CharDelay pause) and the waits for the output to drain and
// the first reply byte, which end when the port reports it.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Adds up what the link asked to wait for: fixed pauses, and the waits that
// end when the port reports something (how long those really took).
class TallyWaiter final : public Waiter {
public:
    void sleep(int ms) override {
        requestedMs += ms;
        m_inner.sleep(ms);
    }
    bool waitUntil(int ms, const std::function<bool()>& ready, Interrupt interrupt) override {
        const long long start = m_inner.nowMs();
        const bool done = m_inner.waitUntil(ms, ready, interrupt);
        conditionMs += m_inner.nowMs() - start;
        ++conditionWaits;
        return done;
    }
    long long nowMs() override { return m_inner.nowMs(); }
    long requestedMs = 0;
    long long conditionMs = 0;
    long conditionWaits = 0;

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
        if (!SendWithAck(comm, waiter, progress, LinkTiming::read(profile), kMessage, true)) state.SkipWithError("no acknowledgement");
    }
    comm.SetPortOpen(false);
    const auto n = static_cast<double>(state.iterations());
    state.counters["fixed_wait_ms"] = waiter.requestedMs / n;  // the ACK display and the CharDelay pause
    state.counters["condition_wait_ms"] = static_cast<double>(waiter.conditionMs) / n;
    state.counters["condition_waits"] = waiter.conditionWaits / n;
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
