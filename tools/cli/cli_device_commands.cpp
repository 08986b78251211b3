// send, sync and format: the commands that talk to the clock. Progress goes
// to standard error, the result text to standard output, and SIGINT or
// SIGTERM cancels after the message in flight.

#include <memory>
#include <ostream>

#include "city_list.h"
#include "cli.h"
#include "cli_checks.h"
#include "cli_command.h"
#include "cli_commands.h"
#include "clock.h"
#include "device_commands.h"
#include "ms_comm.h"
#include "port.h"
#include "profile.h"
#include "progress_view.h"
#include "signal_cancel.h"

namespace quorlane {
namespace {

// The progress of a device command, on standard error.
class StreamProgress final : public ProgressView {
public:
    explicit StreamProgress(std::ostream& err) : m_err(err) {}
    void showCentred() override {}
    void hide() override {}
    void ShowProgress(const std::string& step) override {
        m_step = step;
        m_err << step << '\n';
    }
    void setStatus(const std::string& status) override {
        if (!status.empty()) m_err << m_step << " --- " << status << '\n';
    }
    void repaint(bool) override { m_err.flush(); }

private:
    std::ostream& m_err;
    std::string m_step;
};

// Result texts on standard output, errors on standard error.
class StreamResults final : public ResultSink {
public:
    StreamResults(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}
    void showResult(const ResultMessage& message) override {
        (message.error ? m_err : m_out) << message.text << std::endl;
    }

private:
    std::ostream& m_out;
    std::ostream& m_err;
};

int exitCodeFor(Outcome outcome) {
    switch (outcome) {
    case Outcome::Success:
    case Outcome::Unchanged: return kExitOk;
    case Outcome::NotAcknowledged: return kExitNotAcknowledged;
    case Outcome::Refused:
    case Outcome::NotStored: return kExitUsage;
    case Outcome::PortFailed: return kExitPort;
    case Outcome::Cancelled: return kExitInterrupted;
    }
    return kExitUsage;
}

struct DeviceRun {
    int exitCode;
    Outcome outcome;
};

// Runs `command` on the clock's port (or the --device one), saying
// `successText` when it succeeds.
template <typename Command>
DeviceRun runOnDevice(ClockContext& context, Command command, const char* successText = nullptr) {
    std::unique_ptr<SerialPort> port = context.env.makePort();
    CMSComm comm(*port, context.profile);
    if (!context.device.empty()) comm.setDeviceOverride(context.device);
    StreamProgress progress(context.env.err);
    StreamResults results(context.env.out, context.env.err);
    DeviceContext device{context.profile, context.env.clock, comm, context.env.waiter, progress, results};
    const SignalCancel signals(context.env.waiter);
    const Outcome outcome = command(device);
    if (successText && outcome == Outcome::Success) context.env.out << successText << '\n';
    if (outcome == Outcome::Cancelled && signals.signal() != 0) return {128 + signals.signal(), outcome};
    return {exitCodeFor(outcome), outcome};
}

}  // namespace

int sendCommand(ClockContext& context, const Arguments&) {
    warnHostClock(context.env.clock, context.env.err);
    warnMissingDst(context.profile, context.env.clock, context.env.err);
    return runOnDevice(context, [&](DeviceContext& device) { return sendCities(device, displayNames(context.profile)); })
        .exitCode;
}

int syncCommand(ClockContext& context, const Arguments& arguments) {
    const HostClockState state = context.env.clock.hostClockState();
    const bool unsynchronised = state.unsynchronised();
    if (unsynchronised) context.env.err << hostClockWarning(state) << '\n';
    if (arguments.has("--require-synced") && (unsynchronised || !state.known())) {
        context.env.err << "quorlane-cli: "
                        << (unsynchronised ? "the host clock is not synchronised"
                                           : "whether the host clock is synchronised cannot be told here")
                        << "; --require-synced sends nothing.\n";
        return kExitHostClock;
    }
    return runOnDevice(context, [](DeviceContext& device) { return SyncClock(device); }, kSyncFinished).exitCode;
}

int formatCommand(ClockContext& context, const Arguments& arguments) {
    const std::string& word = arguments.words[0];
    if (word != "12" && word != "24") return usageError(context.env.err, "the format is 12 or 24, not '" + word + "'");
    const int format = word == "12" ? 0 : 1;
    const DeviceRun run = runOnDevice(context, [&](DeviceContext& device) { return sendFormatIfChanged(device, format); });
    if (run.exitCode == kExitOk && run.outcome == Outcome::Unchanged)
        context.env.out << "The clock already shows the " << word << " hour format.\n";
    return run.exitCode;
}

}  // namespace quorlane
