/*
 * Runs one device command for the command line. It wires a CMSComm on the environment's port to
 * three stream-backed adapters: StreamProgress writes each step and status to standard error,
 * StreamResults splits result texts between standard output and standard error, and RememberingLog
 * appends to the history file while keeping the last record. runOnDevice builds all of these on
 * its own stack, lets signals cancel only while the command runs, calls the command once, and
 * turns the Outcome into an exit status. hostClockAllows is a separate check that sync makes
 * before anything is built.
 */
#include "cli_device_run.h"

#include <memory>
#include <ostream>

#include "cli.h"
#include "cli_command.h"
#include "clock.h"
#include "history_file.h"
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
    // The step is kept so that each later status can be printed after it as "STEP --- STATUS".
    void ShowProgress(const std::string& step) override {
        m_step = step;
        m_err << step << '\n';
    }
    // An empty status prints nothing, so clearing the status leaves no blank line on standard
    // error.
    void setStatus(const std::string& status) override {
        if (!status.empty()) m_err << m_step << " --- " << status << '\n';
    }
    // A stream has nothing to redraw, so a repaint only flushes what was written.
    void repaint(bool) override { m_err.flush(); }

private:
    std::ostream& m_err;
    std::string m_step;
};

// Result texts on standard output; errors and warnings on standard error,
// marked as such.
class StreamResults final : public ResultSink {
public:
    StreamResults(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}
    void showResult(const ResultMessage& message) override {
        // std::endl flushes each line, which keeps output and error lines in order when both
        // streams go to one terminal.
        if (message.error) m_err << "quorlane-cli: " << message.text << std::endl;
        else m_out << message.text << std::endl;
        // What lies behind it (which message went unanswered, and why), as the window's details.
        if (!message.detail.empty())
            m_err << message.detail << (message.detail.back() == '\n' ? "" : "\n") << std::flush;
    }
    void showWarning(const std::string& text) override { m_err << "warning: " << text << std::endl; }

private:
    std::ostream& m_out;
    std::ostream& m_err;
};

// The history file, remembering the record appended last and telling of each one written.
class RememberingLog final : public HistoryLog {
public:
    RememberingLog(const std::filesystem::path& file, std::function<void(const HistoryRecord&)> recorded)
        : m_file(file), m_recorded(std::move(recorded)) {}
    WriteResult append(const HistoryRecord& record) override {
        // last is set before the write, so it holds the record even when writing fails; the
        // recorded callback runs only after a successful write.
        last = record;
        WriteResult written = m_file.append(record);
        if (written && m_recorded) m_recorded(record);
        return written;
    }
    HistoryRead read() const override { return m_file.read(); }
    std::optional<HistoryRecord> last;

private:
    HistoryFile m_file;
    std::function<void(const HistoryRecord&)> m_recorded;
};

}  // namespace

// Refused and NotStored both count as bad usage or input. The return after the switch covers a
// value that is not one of the enumerators.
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

DeviceRun runOnDevice(ClockContext& context, const std::function<Outcome(DeviceContext&)>& command,
                      const char* successText) {
    // The port is declared before comm, which is given a reference to it, so the port is destroyed
    // after comm.
    std::unique_ptr<SerialPort> port = context.env.makePort();
    CMSComm comm(*port, context.profile);
    // --device replaces the configured port for this run only.
    if (!context.device.empty()) comm.setDeviceOverride(context.device);
    StreamProgress progress(context.env.err);
    StreamResults results(context.env.out, context.env.err);
    RememberingLog history(context.env.historyFile, context.env.recorded);
    DeviceContext device{context.profile, context.env.clock, comm,    context.env.waiter,
                         progress,        results,           history, kFromCommandLine};
    // The guard is constructed just before the command and destroyed on return, so SIGINT or
    // SIGTERM cancels only while the command runs.
    const SignalCancel signals(context.env.waiter);
    const Outcome outcome = command(device);
    // Unchanged is not Success, so the success text (sync's kSyncFinished) is printed only when
    // the clock was actually written.
    if (successText && outcome == Outcome::Success) context.env.out << successText << '\n';
    // The shell convention 128 plus the signal number: SIGINT (2) gives 130 and SIGTERM (15) gives
    // 143. A Cancelled outcome with no signal recorded falls through to exitCodeFor, which gives
    // kExitInterrupted.
    if (outcome == Outcome::Cancelled && signals.signal() != 0) return {128 + signals.signal(), outcome, history.last};
    return {exitCodeFor(outcome), outcome, history.last};
}

bool hostClockAllows(ClockContext& context, bool requireSynced) {
    const HostClockState state = context.env.clock.hostClockState();
    const bool unsynchronised = state.unsynchronised();
    if (unsynchronised) context.env.err << hostClockWarning(state) << '\n';
    // Without requireSynced the result is always true, and an unsynchronised clock only warns.
    // With it, the result is true only when the state is known and synchronised, so an unknown
    // state also refuses.
    if (!requireSynced || (!unsynchronised && state.known())) return true;
    context.env.err << "quorlane-cli: "
                    << (unsynchronised ? "the host clock is not synchronised"
                                       : "whether the host clock is synchronised cannot be told here")
                    << "; --require-synced sends nothing.\n";
    return false;
}

}  // namespace quorlane
