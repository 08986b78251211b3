/*
 * Reads the history newest first for one clock's last Send that reached the line and its port's
 * last Syncs, then judges whether the clock holds what Send would write now. loadStateOf fills the
 * LoadState, whose reason, shortReason and text word the verdict; heldSlots checks each slot
 * against the digests the last Send recorded.
 */
#include "load_state.h"

#include <cstdio>

#include "city_record.h"
#include "device_commands.h"
#include "history_text.h"

namespace quorlane {

using namespace std::chrono;

namespace {

// Syncs are matched without the device number: the time-set message has no device header and goes
// to every clock on the line.
bool sameSettingsAndPort(const ClockKey& a, const ClockKey& b) { return a.settings == b.settings && a.port == b.port; }

}  // namespace

std::string messagesDigest(const std::vector<std::string>& messages) {
    std::string bytes;
    for (const std::string& m : messages) bytes += m;
    // An empty list, or one of empty messages, gives an empty string rather than a digest of
    // nothing.
    return bytes.empty() ? std::string() : bytesDigest(bytes);
}

std::vector<bool> heldSlots(const LoadState& state, const std::vector<std::string>& messagesNow) {
    // One clear-memory message then ten a slot: 41 messages give (41 - 1) / 10 = 4 slots; rounding
    // down keeps every index in range.
    const std::size_t count = messagesNow.empty() ? 0 : (messagesNow.size() - 1) / std::size_t(kDstYears);
    std::vector<bool> held(count, false);
    if (!state.lastSend) return held;
    const std::vector<std::string>& digests = state.lastSend->slotDigests;
    for (std::size_t i = 0; i < count; ++i) {
        if (i >= digests.size() || digests[i].empty()) continue;
        std::string bytes;
        for (std::size_t k = 0; k < std::size_t(kDstYears); ++k) bytes += messagesNow[1 + i * kDstYears + k];
        held[i] = digests[i] == slotDigest(bytes);
    }
    return held;
}

LoadState loadStateOf(const std::vector<HistoryRecord>& records, const ClockKey& clock,
                      const std::vector<std::string>& messagesNow, int yearNow) {
    LoadState state;
    state.yearNow = yearNow;
    // Stops once both a Send and a successful Sync are found; with no successful Sync every record
    // is read.
    for (auto it = records.rbegin(); it != records.rend() && !(state.lastSend && state.lastSync); ++it) {
        if (!state.lastSync && it->command == RecordCommand::Sync && sameSettingsAndPort(it->clock, clock)) {
            // Only the newest failed Sync is kept, and only until a successful one is found, so it
            // is newer than lastSync.
            if (it->outcome == RecordOutcome::Sent) state.lastSync = *it;
            else if (!state.lastSyncFailed) state.lastSyncFailed = *it;
        }
        // A command that never reached the line tells nothing of what the clock holds.
        if (!state.lastSend && it->command == RecordCommand::Send && it->clock == clock && !it->nothingSent) state.lastSend = *it;
    }
    // An incomplete last Send is judged before any digest, and a matching digest is Matches even
    // in a later year. With firstYear 2026, yearNow 2027 and other messages the verdict is
    // NewYear; firstYear 0 gives Changed.
    if (!state.lastSend) state.verdict = LoadState::Verdict::NeverLoaded;
    else if (!state.lastSend->completeSend()) state.verdict = LoadState::Verdict::LastIncomplete;
    else if (state.lastSend->digest == messagesDigest(messagesNow)) state.verdict = LoadState::Verdict::Matches;
    else if (state.lastSend->firstYear != 0 && state.lastSend->firstYear < yearNow) state.verdict = LoadState::Verdict::NewYear;
    else state.verdict = LoadState::Verdict::Changed;
    return state;
}

std::string LoadState::reason() const {
    switch (verdict) {
    case Verdict::Matches: return {};
    case Verdict::NeverLoaded: return "No Send to this clock is recorded here.";
    // lastSend is read unchecked: loadStateOf sets every verdict but NeverLoaded only with
    // lastSend present.
    case Verdict::LastIncomplete: {
        const HistoryRecord& send = *lastSend;
        if (send.outcome == RecordOutcome::Started)
            return "The last Send (started " + formatRecordTime(send.time) +
                   ") did not finish: it was stopped part-way (killed, crashed or the power failed), and the "
                   "clock may hold only part of it.";
        std::string text = "The last Send (" + formatRecordTime(send.time) + ") " +
                           (send.outcome == RecordOutcome::Cancelled ? "was cancelled" : "failed");
        // A cancel has no cause to add; the full stop is dropped so the count can follow after a
        // semicolon.
        if (!send.why.empty() && send.outcome != RecordOutcome::Cancelled) text += ": " + withoutFullStop(send.why);
        return text + "; " + std::to_string(send.acknowledged) + " of " + std::to_string(send.messages) +
               " messages were acknowledged.";
    }
    case Verdict::NewYear:
        return "The clock was loaded with " + std::to_string(lastSend->firstYear) + " to " +
               std::to_string(lastSend->firstYear + kDstYears - 1) + "; it is " + std::to_string(yearNow) + " now.";
    case Verdict::Changed: return "The DST dates, the Display list or a city changed since the last Send.";
    }
    return {};
}

std::string LoadState::text() const {
    if (matches()) return lastSendText(*lastSend);
    if (verdict == Verdict::NeverLoaded) return reason() + " Send to load the clock.";
    return reason() + " Send to load the clock again.";
}

std::string LoadState::syncText(sys_seconds now) const {
    std::string text = lastSync ? timeSetText(*lastSync, now) : std::string();
    if (lastSyncFailed) text += (text.empty() ? "" : "; ") + timeSetText(*lastSyncFailed, now);
    return text;
}

std::string LoadState::shortReason() const {
    switch (verdict) {
    case Verdict::Matches: return {};
    case Verdict::NeverLoaded: return "never loaded from here";
    case Verdict::LastIncomplete:
        if (lastSend->outcome == RecordOutcome::Started) return "the last Send did not finish";
        return lastSend->outcome == RecordOutcome::Cancelled ? "the last Send was cancelled" : "the last Send failed";
    case Verdict::NewYear: return "a new year";
    case Verdict::Changed: return "the dates or the Display list changed since";
    }
    return {};
}

}  // namespace quorlane
