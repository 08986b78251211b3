#include "device_commands.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>

#include "city_list.h"
#include "city_record.h"
#include "clock.h"
#include "command_history.h"
#include "device_settings.h"
#include "history_record.h"
#include "history_text.h"
#include "messages.h"
#include "ms_comm.h"
#include "port_name.h"
#include "profile.h"
#include "progress_view.h"
#include "real_time.h"
#include "send_with_ack.h"
#include "sync_timing.h"
#include "waiter.h"

namespace quorlane {

using namespace std::chrono;

namespace {

std::string idRefusal(int id) {
    return "The device number ([Send] ID) is " + std::to_string(id) + ", but the clock accepts 0 to " +
           std::to_string(kMaxDeviceId) + ". Choose a number in that range under Option.";
}

// The city-year message for Display position `slot` (1-based) and the year
// `k` years after `base`. The base year is taken once when Send starts, so a
// run that crosses midnight at the end of a year still sends ten whole years
// of one base, with one current year's entry behind the flag at offset 23.
// What every message of one city carries: its Attr and its current year's entry.
struct CityValues {
    std::string attr, current;
    CityValues(const Profile& profile, const std::string& city, int base)
        : attr(readCityAttr(profile, city)), current(readYearEntry(profile, city, base)) {}
};

std::string buildCityYear(const Profile& profile, const CityValues& values, int base, int id, int slot,
                          const std::string& city, int k) {
    const int year = base + k;
    return cityYearMessage(id, slot, year, values.attr, readYearEntry(profile, city, year), values.current);
}

std::string sendStep(const std::string& city, int year) {
    char text[32];
    std::snprintf(text, sizeof text, " Year %d", year);
    return "Send " + city + text;
}

void openPort(DeviceContext& ctx, const DeviceSettings& device) {
    ctx.comm.SetCommPort(device.com);
    ctx.comm.SetSettings(device.lineSettings());
    ctx.comm.SetPortOpen(true);
}

// Ends a command: the port is closed (a failing close must not hide the
// error that brought us here), the progress window hidden, and a cancel
// request that came too late to stop anything is forgotten.
void release(DeviceContext& ctx) {
    try {
        if (ctx.comm.GetPortOpen()) ctx.comm.SetPortOpen(false);
    } catch (const PortError&) {
    }
    ctx.progress.hide();
    ctx.waiter.clearCancel();
}

bool cancelRequested(const DeviceContext& ctx) { return ctx.waiter.cancelRequested(); }

// "14:05:10 UTC"
std::string utcText(SysSeconds second) {
    const std::chrono::hh_mm_ss time(second - std::chrono::floor<std::chrono::days>(second));
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    return std::string(text) + " UTC";
}

// "arrived 1234 ms late", "arrived 300 ms early"
std::string offText(std::chrono::nanoseconds off) {
    const auto ms = std::chrono::round<std::chrono::milliseconds>(off < off.zero() ? -off : off).count();
    return "arrived " + std::to_string(ms) + " ms " + (off < off.zero() ? "early" : "late");
}

void showInfo(DeviceContext& ctx, const char* text, std::string detail = {}) {
    ctx.results.showResult({kSendCaption, text, false, std::move(detail)});
}

// One run of a device command: the messages it writes and what came of them,
// for its history record.
class Run {
public:
    Run(DeviceContext& ctx, RecordCommand command, std::size_t messages) : m_ctx(ctx) {
        m_record.command = command;
        m_record.messages = static_cast<int>(messages);
    }

    HistoryRecord& record() { return m_record; }

    // Names the step under way in the progress window.
    void step(std::string text) {
        m_step = std::move(text);
        m_ctx.progress.ShowProgress(m_step);
    }

    // Sends one message of the current step and counts its answer; `told`
    // gets what came of the attempts.
    bool send(const LinkTiming& timing, const std::string& message, bool waitForAck, AckAttempts* told = nullptr) {
        m_written += message;
        AckAttempts ownAttempts;
        AckAttempts& attempts = told ? *told : ownAttempts;
        const bool acknowledged =
            SendWithAck(m_ctx.comm, m_ctx.waiter, m_ctx.progress, timing, message, waitForAck, &attempts);
        if (!waitForAck) return acknowledged;
        if (acknowledged) {
            ++m_record.acknowledged;
        } else if (!cancelRequested(m_ctx)) {
            if (m_unanswered++ == 0) m_firstUnanswered = m_step;
            m_unansweredLines += m_step + ": " + unansweredReason(timing, attempts) + "\n";
        }
        return acknowledged;
    }

    // Each unanswered message and why, a line each.
    std::string unansweredDetail() const { return m_unansweredLines; }

    // "Send Paris Year 2009 not acknowledged", or "3 not acknowledged, the first: ...".
    std::string unansweredText() const {
        if (m_unanswered <= 1) return m_firstUnanswered + " not acknowledged";
        return std::to_string(m_unanswered) + " not acknowledged, the first: " + m_firstUnanswered;
    }
    std::string cancelledText() const {
        return m_step.empty() ? "cancelled before anything was sent" : "cancelled at " + m_step;
    }
    std::string portText(const PortError& error) const {
        return m_step.empty() ? error.what() : std::string(error.what()) + " (at " + m_step + ")";
    }

    // Records that the run is about to write its first message, so a run
    // that leaves no end (killed, crashed, the power gone) reads as one that
    // did not finish rather than leaving the record before it to stand.
    void start() {
        HistoryRecord started = m_record;
        started.outcome = RecordOutcome::Started;
        record(std::move(started));
    }

    // Records how the run ended. A run that wrote nothing says so: it leaves
    // what the clock holds as it was.
    void finish(RecordOutcome outcome, std::string why = {}) {
        m_record.outcome = outcome;
        m_record.why = std::move(why);
        m_record.nothingSent = m_written.empty();
        if (!m_written.empty()) m_record.digest = bytesDigest(m_written);
        record(m_record);
    }

private:
    // A history that cannot be written is said once a run, not at its start and again at its end.
    void record(HistoryRecord record) {
        WriteResult written = appendRecord(m_ctx.history, m_ctx.profile, m_ctx.clock, m_ctx.comm.deviceOverride(),
                                           m_ctx.origin, std::move(record));
        if (written || written.error == m_notWritten) return;
        m_notWritten = written.error;
        m_ctx.results.showWarning(historyNotWrittenText(written.error));
    }

    DeviceContext& m_ctx;
    HistoryRecord m_record;
    std::string m_step;
    std::string m_written;  // every message handed to the port, each once
    int m_unanswered = 0;
    std::string m_firstUnanswered;
    std::string m_unansweredLines;
    std::string m_notWritten;  // why the history could not be written, once said
};

Outcome portFailed(DeviceContext& ctx, Run& run, const char* caption, const PortError& error) {
    release(ctx);
    run.finish(RecordOutcome::Failed, run.portText(error));
    ctx.results.showResult({caption, error.what(), true});
    return Outcome::PortFailed;
}

// The operator is told after the port is closed: nothing more happens.
Outcome cancelled(DeviceContext& ctx, Run& run, const char* caption) {
    release(ctx);
    run.finish(RecordOutcome::Cancelled, run.cancelledText());
    ctx.results.showResult({caption, kCancelled, false});
    return Outcome::Cancelled;
}

// The ten city-year messages of one Display entry; `success` collects the
// acknowledgements. Stops early when cancelled.
void sendCity(DeviceContext& ctx, Run& run, const LinkTiming& timing, int base, int id, std::size_t position,
              const std::string& city, bool& success) {
    std::string slotMessages;
    int acknowledged = 0;
    for (int k = 0; k < kDstYears && !cancelRequested(ctx); ++k) {
        // Read again for each message: the window follows changes made during a long Send.
        const CityValues values(ctx.profile, city, base);
        std::string message = buildCityYear(ctx.profile, values, base, id, static_cast<int>(position) + 1, city, k);
        run.step(sendStep(city, base + k));
        const bool answered = run.send(timing, message, true);
        success = answered && success;
        acknowledged += answered;
        slotMessages += message;
    }
    // The clock holds the slot only when it took all ten years.
    run.record().slotDigests.push_back(acknowledged == kDstYears ? slotDigest(slotMessages) : std::string());
}

// What the sync's time-critical span ran with, kept in its record.
void noteRealTime(HistoryRecord& record, const RealTimeUse& use) {
    record.realTime = use.fifo;
    record.memoryLocked = use.locked;
    record.realTimeWhy = use.why;
}

}  // namespace

std::string sendRefusal(const Profile& profile, const std::vector<std::string>& display) {
    if (display.size() > static_cast<std::size_t>(kMaxSlots))
        return "The Display list holds " + std::to_string(display.size()) + " cities, but the clock has room for " +
               std::to_string(kMaxSlots) + ". Remove some from the Display list and send again.";
    const DeviceSettings device = DeviceSettings::read(profile);
    if (!device.idInRange()) return idRefusal(device.id);
    return {};
}

std::vector<std::string> sendMessages(const Profile& profile, const Clock& clock,
                                      const std::vector<std::string>& display) {
    if (!sendRefusal(profile, display).empty()) return {};
    const int id = DeviceSettings::read(profile).id;
    const int base = clock.localYear();
    std::vector<std::string> messages{clearMemoryMessage(id)};
    for (std::size_t i = 0; i < display.size(); ++i) {
        const CityValues values(profile, display[i], base);
        for (int k = 0; k < kDstYears; ++k)
            messages.push_back(buildCityYear(profile, values, base, id, static_cast<int>(i) + 1, display[i], k));
    }
    return messages;
}

Outcome sendCities(DeviceContext& ctx, const std::vector<std::string>& display) {
    Run run(ctx, RecordCommand::Send, 1 + std::size_t(kDstYears) * display.size());
    // The slot and the device number have two digits on the wire: anything
    // larger would load the device with garbage, so nothing is sent.
    if (std::string refusal = sendRefusal(ctx.profile, display); !refusal.empty()) {
        run.finish(RecordOutcome::Failed, refusal);
        ctx.results.showResult({kSendCaption, refusal, true});
        return Outcome::Refused;
    }
    const DeviceSettings device = DeviceSettings::read(ctx.profile);
    const LinkTiming timing = LinkTiming::read(ctx.profile);
    const int base = ctx.clock.localYear();
    run.record().firstYear = base;
    ctx.progress.showCentred();
    try {
        if (cancelRequested(ctx)) return cancelled(ctx, run, kSendCaption);
        openPort(ctx, device);
        run.step("Clear Memory");
        run.start();
        const bool cleared = run.send(timing, clearMemoryMessage(device.id), true);
        bool success = cleared;
        // An unanswered clear-memory message ends the run, but the operator
        // is told rather than seeing the window vanish without a word. After
        // it, one unanswered message does not stop the rest.
        for (std::size_t i = 0; cleared && i < display.size() && !cancelRequested(ctx); ++i)
            sendCity(ctx, run, timing, base, device.id, i, display[i], success);
        if (cancelRequested(ctx)) return cancelled(ctx, run, kSendCaption);
        if (success) run.finish(RecordOutcome::Acknowledged);
        else run.finish(RecordOutcome::Failed, run.unansweredText() + (cleared ? "" : "; no city was sent"));
        if (success) showInfo(ctx, kSendSuccess);
        else showInfo(ctx, kSendError, run.unansweredDetail() + (cleared ? "" : "No city was sent.\n"));
        release(ctx);
        return success ? Outcome::Success : Outcome::NotAcknowledged;
    } catch (const PortError& error) {
        return portFailed(ctx, run, kSendCaption, error);
    }
}

Outcome SyncClock(DeviceContext& ctx) {
    Run run(ctx, RecordCommand::Sync, 1);
    ctx.progress.showCentred();
    try {
        if (cancelRequested(ctx)) return cancelled(ctx, run, kSyncCaption);
        // The port is opened first, so opening takes nothing from the timing.
        openPort(ctx, DeviceSettings::read(ctx.profile));
        run.step("Set Clock");
        const LineSettings line = parseLineSettings(ctx.comm.GetSettings()).value_or(LineSettings{});
        const nanoseconds onLine = lineTime(line, kTimeSetLength);
        const bool network = isNetworkPortName(ctx.comm.devicePath());
        const LinkTiming timing = LinkTiming::read(ctx.profile);
        std::string offSends;  // each message that did not arrive in time, and by how much
        for (int attempt = 0;; ++attempt) {
            SysSeconds second;
            SysNanos writtenAt;
            long long writtenMs = 0;
            AckAttempts sent;
            {
                // The wait's end and the write are what must not be late.
                std::optional<RealTimeSpan> span;
                if (ctx.clock.isHostClock()) noteRealTime(run.record(), span.emplace().use());
                second = waitForSendMoment(ctx.clock, ctx.waiter, onLine);
                // A cancel is answered below, once the span has given back
                // what it had: its box may stay up for as long as the operator likes.
                if (!cancelRequested(ctx)) {
                    writtenAt = ctx.clock.nowUtcPrecise();
                    writtenMs = ctx.waiter.nowMs();
                    run.send(timing, timeSetMessage(second), false, &sent);
                }
            }
            if (cancelRequested(ctx)) return cancelled(ctx, run, kSyncCaption);
            // The clock is set only by a message that reached it as its second began.
            const SysNanos leftAt = writtenAt + milliseconds(sent.leftAtMs - writtenMs);
            const nanoseconds off = latestArrival(writtenAt, leftAt, onLine, network) - second;
            if (abs(off) <= kArrivalTolerance) {
                if (!offSends.empty())
                    ctx.results.showWarning("The time-set message " + offSends + "; the one for " + utcText(second) +
                                            " that followed was on time.");
                run.record().timeSet = second;
                run.finish(RecordOutcome::Sent);
                release(ctx);
                return Outcome::Success;
            }
            offSends += (offSends.empty() ? "for " : ", for ") + utcText(second) + " " + offText(off);
            if (attempt == kOffArrivalRetries)
                throw PortError(ctx.comm.devicePath(),
                                "no time-set message reached the clock within " +
                                    std::to_string(kArrivalTolerance.count()) + " ms of its second (" + offSends +
                                    "; the port or the network held them): the clock's time is not known to be right");
        }
    } catch (const PortError& error) {
        return portFailed(ctx, run, kSyncCaption, error);
    }
}

Outcome sendFormatIfChanged(DeviceContext& ctx, int format) {
    if (readDisplayFormat(ctx.profile) == format) return Outcome::Unchanged;
    Run run(ctx, RecordCommand::Format, 1);
    const DeviceSettings device = DeviceSettings::read(ctx.profile);
    if (!device.idInRange()) {
        run.finish(RecordOutcome::Failed, idRefusal(device.id));
        ctx.results.showResult({kSendCaption, idRefusal(device.id), true});
        return Outcome::Refused;
    }
    ctx.progress.showCentred();
    run.step("Set Format");
    try {
        if (cancelRequested(ctx)) return cancelled(ctx, run, kSendCaption);
        openPort(ctx, device);
        const bool acknowledged =
            run.send(LinkTiming::read(ctx.profile), formatSetMessage(device.id, format), true);
        if (cancelRequested(ctx)) return cancelled(ctx, run, kSendCaption);
        Outcome outcome = acknowledged ? Outcome::Success : Outcome::NotAcknowledged;
        if (acknowledged) {
            // The device already shows the new format: a failed write must be
            // reported, or the next Option would silently send it again.
            WriteResult written = writeDisplayFormat(ctx.profile, format);
            if (written) run.finish(RecordOutcome::Acknowledged);
            else run.finish(RecordOutcome::Acknowledged, "the display format could not be stored: " + written.error);
            showInfo(ctx, kSettingSuccess);
            if (!written) {
                ctx.results.showResult({kSendCaption, "The display format could not be stored: " + written.error, true});
                outcome = Outcome::NotStored;
            }
        } else {
            run.finish(RecordOutcome::Failed, run.unansweredText());
            showInfo(ctx, kSendError, run.unansweredDetail());
        }
        release(ctx);
        return outcome;
    } catch (const PortError& error) {
        return portFailed(ctx, run, kSendCaption, error);
    }
}

}  // namespace quorlane
