// upkeep: what a timer runs to keep the clock right without an operator.
// It takes the zone's dates and fills missing years (check --take), sends
// when the clock's load is not known to match what Send would transmit now,
// and sets the time; one line sums it up.

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "city_list.h"
#include "cli.h"
#include "cli_checks.h"
#include "cli_clocks.h"
#include "cli_command.h"
#include "cli_device_run.h"
#include "clock.h"
#include "command_history.h"
#include "device_commands.h"
#include "history_file.h"
#include "history_text.h"
#include "load_state.h"
#include "profile.h"

namespace quorlane {
namespace {

// What one upkeep run did, step by step, and how it ends.
class Upkeep {
public:
    explicit Upkeep(ClockContext& context) : m_context(context) {}

    // Parts are kept in call order and joined into the summary line by summary().
    void said(std::string part) { m_parts.push_back(std::move(part)); }
    // Keeps the worst status seen, so a later success never hides an earlier failure.
    void ended(int status) { m_status = worseStatus(m_status, status); }
    int status() const { return m_status; }
    // True after a port failure or a status that ends the run; runUpkeep then skips Sync.
    bool stopped() const { return m_status == kExitPort || endsTheRun(m_status); }

    void take();
    void send(const LoadState& state);
    void sync();
    // The summary line, the upkeep's own record, and the exit status.
    int finish();

    // Records of the device runs, if any. finish() folds their outcomes, Send's first, into the
    // upkeep's own record.
    std::optional<HistoryRecord> sendRecord, syncRecord;

private:
    std::string summary() const;

    ClockContext& m_context;
    std::vector<std::string> m_parts;
    // Cities the check could not fill. They are listed in the summary and make the status at least
    // kExitAttention.
    std::vector<std::string> m_needOperator;
    int m_status = kExitOk;
};

// plural(1, "city", "cities") gives "1 city"; 0 and 3 give "0 cities" and "3 cities".
std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void Upkeep::take() {
    CheckTally tally;
    // The third argument true asks the check to take dates, not only report them. Only a usage
    // failure stops this step; other check statuses are not kept.
    const int checked = runCheck(m_context.profile, m_context.env.clock, true, m_context.env.out, m_context.env.err, &tally);
    if (checked == kExitUsage) {
        said("the settings file could not be changed");
        ended(kExitUsage);
        return;
    }
    said(tally.taken > 0 ? "took the dates of " + plural(std::size_t(tally.taken), "city", "cities") : "nothing to take");
    m_needOperator = tally.needOperator;
    // Needing an operator lowers the status but does not stop the run: Send and Sync still follow.
    if (!m_needOperator.empty()) ended(kExitAttention);
}

void Upkeep::send(const LoadState& state) {
    // A matching load sends nothing and leaves the status untouched.
    if (state.matches()) {
        said("no Send needed (" + lastSendText(*state.lastSend) + ")");
        return;
    }
    m_context.env.out << "Sending: " << state.reason() << '\n';
    const DeviceRun run = runOnDevice(m_context, [&](DeviceContext& device) {
        return sendCities(device, displayNames(m_context.profile));
    });
    sendRecord = run.record;
    const std::string because = " (" + state.shortReason() + ")";
    // Empty when the run left no record, so the part then reads "sent, " followed only by the
    // reason.
    const std::string count =
        run.record ? std::to_string(run.record->acknowledged) + " of " + std::to_string(run.record->messages) +
                         " acknowledged"
                   : std::string();
    switch (run.outcome) {
    case Outcome::Success: said("sent, " + count + because); break;
    case Outcome::NotAcknowledged: said("Send not acknowledged, " + count + because); break;
    case Outcome::Cancelled: said("Send cancelled, " + count); break;
    // Every other outcome, such as a port failure, is "Send failed", with the record's reason when
    // there is one.
    default: said("Send failed" + (run.record ? ": " + run.record->why : std::string())); break;
    }
    ended(run.exitCode);
}

void Upkeep::sync() {
    const DeviceRun run = runOnDevice(m_context, [](DeviceContext& device) { return SyncClock(device); });
    syncRecord = run.record;
    // Success counts only with a record holding the time that was set; otherwise the wording falls
    // to "Sync failed".
    if (run.outcome == Outcome::Success && run.record && run.record->timeSet)
        said(timeSetText(*run.record, *run.record->timeSet));
    else if (run.outcome == Outcome::Cancelled) said("Sync cancelled");
    else said("Sync failed" + (run.record ? ": " + run.record->why : std::string()));
    ended(run.exitCode);
}

std::string Upkeep::summary() const {
    std::string text = "upkeep: ";
    // Parts are joined with "; ". For example, "nothing to take" and "no Send needed (…)" give
    // "upkeep: nothing to take; no Send needed (…)".
    for (std::size_t i = 0; i < m_parts.size(); ++i) text += (i ? "; " : "") + m_parts[i];
    if (!m_needOperator.empty()) {
        text += "; needs attention: ";
        for (std::size_t i = 0; i < m_needOperator.size(); ++i) text += (i ? ", " : "") + m_needOperator[i];
        text += " (see 'quorlane-cli check')";
    }
    return text;
}

int Upkeep::finish() {
    const std::string line = summary();
    // Something to attend to reaches standard error, where the journal gives it a priority.
    if (m_status == kExitOk) m_context.env.out << line << '\n';
    else if (m_status == kExitAttention || m_status == kExitHostClock) m_context.env.err << "warning: " << line << '\n';
    else m_context.env.err << "quorlane-cli: " << line << '\n';

    HistoryRecord record;
    record.command = RecordCommand::Upkeep;
    // A run that only needs attention still counts as done. A status that ends the run is recorded
    // as Cancelled before this is looked at.
    const bool allDone = exitSeverity(m_status) <= exitSeverity(kExitAttention);
    record.outcome = endsTheRun(m_status) ? RecordOutcome::Cancelled
                     : allDone            ? RecordOutcome::Acknowledged
                                          : RecordOutcome::Failed;
    // The reason is the summary without its "upkeep: " prefix.
    record.why = line.substr(std::string("upkeep: ").size());
    for (const std::optional<HistoryRecord>& ran : {sendRecord, syncRecord})
        if (ran) keepOutcomeOf(record, *ran);
    HistoryFile history(m_context.env.historyFile);
    // A failed history write is only warned about; the exit status stays as it was.
    if (WriteResult written = appendRecord(history, m_context.profile, m_context.env.clock, m_context.device,
                                           kFromCommandLine, record);
        !written)
        m_context.env.err << "warning: " << historyNotWrittenText(written.error) << '\n';
    return m_status;
}

// What the history says of this clock's load; a history that cannot be read
// counts as none (the clock is loaded again), and says so.
LoadState currentLoadState(ClockContext& context) {
    const HistoryRead past = HistoryFile(context.env.historyFile).read();
    if (!past.error.empty()) context.env.err << "warning: " << past.error << '\n';
    if (past.skipped > 0)
        context.env.err << "warning: " << skippedLinesText(context.env.historyFile.string(), past.skipped) << '\n';
    const std::vector<std::string> display = displayNames(context.profile);
    // The clock is keyed by settings file and device, as Send records it, so a Send to another
    // device does not count.
    return loadStateOf(past.records, clockKeyOf(context.profile, context.device),
                       sendMessages(context.profile, context.env.clock, display), context.env.clock.localYear());
}

int runUpkeep(ClockContext& context, const Arguments& arguments) {
    Upkeep upkeep(context);
    // Taking happens before the host-clock check, so the settings file can change even when
    // nothing is then sent.
    upkeep.take();
    if (!hostClockAllows(context, arguments.has("--require-synced"))) {
        upkeep.said("nothing sent to the clock: the host clock is not known to be synchronised");
        upkeep.ended(kExitHostClock);
        return upkeep.finish();
    }
    upkeep.send(currentLoadState(context));
    // Only a port failure or a cancellation skips Sync; an unacknowledged Send still goes on to
    // set the time.
    if (upkeep.stopped()) return upkeep.finish();
    if (arguments.has("--no-sync")) upkeep.said("no Sync (--no-sync)");
    else upkeep.sync();
    return upkeep.finish();
}

}  // namespace

Command upkeepCommand() {
    return {.name = "upkeep",
            .arguments = {Argument::flag("--no-sync"), Argument::flag("--require-synced")},
            .description =
                "  Keeps the clock right without an operator (what a daily timer runs). In one run:\n"
                "  1. what 'check --take' does, under the settings file's lock: cities taken from a\n"
                "     zone take its values, cities that use their rule get their missing years;\n"
                "  2. Send, when the clock's load is not known to match what Send would transmit\n"
                "     now: the history holds no acknowledged Send to this clock (settings file, port\n"
                "     and device number), the last one was cancelled or failed, or its messages\n"
                "     differ from today's (new dates, a new year, the Display list or a city changed);\n"
                "  3. Sync, unless --no-sync.\n"
                "  With --require-synced, a computer clock that is not synchronised (or whose\n"
                "  state cannot be told) gets nothing sent to the clock, neither Send nor Sync.\n"
                "  One line sums up what it did: on standard output when all went well, else on\n"
                "  standard error. Exit status: 0 done; 5 done, but a city needs the operator (DST\n"
                "  dates that neither a zone nor a rule can fill); 4 --require-synced found this\n"
                "  computer's clock not synchronised; 2 the settings file could not be changed;\n"
                "  1 the clock did not acknowledge every message of the Send; 3 the port could not\n"
                "  be opened or failed; 130 or 143 cancelled. Of several, the worst, in the order\n"
                "  of 'quorlane-cli --help': the last in this list.\n",
            .handler = runUpkeep,
            .cancellable = true};
}

}  // namespace quorlane
