// Wall time of Send with two displayed cities against the clock emulator on a
// pseudo-terminal, next to the fixed waits of the link it cannot avoid: the
// 100 ms status displays and the CharDelay pauses (21 x 150 ms). The waits
// for the output to drain and for the first reply byte end as soon as the
// port reports it, so the ratio shows what the port, the emulator and the
// event loop add on top.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>

#include "clock.h"
#include "device_commands.h"
#include "history_file.h"
#include "device_emulator.h"
#include "ms_comm.h"
#include "profile.h"
#include "progress_view.h"
#include "qt_serial_port.h"
#include "waiter.h"

using namespace quorlane;

namespace {

// Waits as the program does, adding up what was asked for: the fixed pauses
// apart from the waits that end when the port reports something.
class TallyingWaiter final : public Waiter {
public:
    long long fixedMs = 0;
    double fixedTookMs = 0;  // what the fixed pauses really took
    long long conditionWaitMs = 0;
    void sleep(int ms) override {
        fixedMs += ms;
        const auto start = std::chrono::steady_clock::now();
        m_inner.sleep(ms);
        fixedTookMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    bool waitUntil(int ms, const std::function<bool()>& ready, Interrupt interrupt) override {
        const long long start = m_inner.nowMs();
        const bool done = m_inner.waitUntil(ms, ready, interrupt);
        conditionWaitMs += m_inner.nowMs() - start;
        return done;
    }
    long long nowMs() override { return m_inner.nowMs(); }

private:
    EventLoopWaiter m_inner;
};

class QuietResults final : public ResultSink {
public:
    void showResult(const ResultMessage& message) override { ok = message.text == kSendSuccess; }
    void showWarning(const std::string& text) override { std::fprintf(stderr, "bench_send: %s\n", text.c_str()); }
    bool ok = false;
};

void BM_SendTwoCities(benchmark::State& state) {
    PtyDevice device;
    QTemporaryDir dir;
    const std::string settings = (dir.path() + "/Setting.ini").toStdString();
    std::ofstream(settings) << "[City]\nName=Paris,Rome\nDisplay=Rome,Paris\n[Rome]\nAttr=+010000000\n"
                               "[Paris]\nAttr=+010010100\n2007=0325010010280200\n[Ports]\nCOM1="
                            << device.path() << "\n";
    Profile profile(settings);
    SystemClock clock;
    QtSerialPort port;
    CMSComm comm(port, profile);
    NullProgressView progress;
    QuietResults results;
    // Each Send leaves its record, as it does for the operator.
    HistoryFile history((dir.path() + "/history.jsonl").toStdString());
    long long fixedMs = 0, conditionMs = 0;
    double fixedTookMs = 0;
    double wallMs = 0;
    for (auto _ : state) {
        TallyingWaiter waiter;
        DeviceContext ctx{profile, clock, comm, waiter, progress, results, history};
        const auto start = std::chrono::steady_clock::now();
        Outcome outcome = sendCities(ctx, {"Rome", "Paris"});
        wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (outcome != Outcome::Success || !results.ok) state.SkipWithError("the emulator did not acknowledge");
        fixedMs += waiter.fixedMs;
        conditionMs += waiter.conditionWaitMs;
        fixedTookMs += waiter.fixedTookMs;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["wall_ms"] = wallMs / runs;
    state.counters["fixed_wait_ms"] = static_cast<double>(fixedMs) / runs;
    state.counters["fixed_took_ms"] = fixedTookMs / runs;
    state.counters["condition_wait_ms"] = static_cast<double>(conditionMs) / runs;
    state.counters["wall_over_fixed"] = wallMs / static_cast<double>(fixedMs);
    // Beyond what the fixed pauses really took (their own overshoot is the
    // scheduler's): the device's answers, the port, building the messages.
    state.counters["rest_ms"] = (wallMs - fixedTookMs) / runs;
}
BENCHMARK(BM_SendTwoCities)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
