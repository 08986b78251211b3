#pragma once
// Whether the clock holds what Send would transmit now, as far as the history
// can tell: the last Send to this clock (settings file, port and device
// number) must have been acknowledged whole, and with the very messages Send
// would write now (the same digest).

#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "history_record.h"

namespace quorlane {

struct LoadState {
    enum class Verdict {
        Matches,         // the last Send loaded what Send would transmit now
        NeverLoaded,     // no Send to this clock is recorded
        LastIncomplete,  // the last Send was cancelled, failed or did not finish
        NewYear,         // loaded whole, but its ten years began in an earlier year
        Changed,         // loaded whole, but the messages differ now (dates, Display list, a city)
    };
    Verdict verdict = Verdict::NeverLoaded;
    // The last Send to this clock that reached the line: whole, cut short, or
    // only its start (it did not finish).
    std::optional<HistoryRecord> lastSend;
    std::optional<HistoryRecord> lastSync;  // the last Sync of this clock's port from this settings file
    // The last Sync of it that did not set the time, when none did since.
    std::optional<HistoryRecord> lastSyncFailed;
    // "Time set 20:04:30 UTC", then "; Last Sync 13 Dec 2026 20:10 UTC failed"
    // when a Sync failed since; empty when no Sync is recorded.
    std::string syncText(std::chrono::sys_seconds now) const;
    int yearNow = 0;

    bool matches() const { return verdict == Verdict::Matches; }
    // Why the clock's load is not known to match, in a sentence; empty when it matches.
    std::string reason() const;
    // The same in a few words ("the last Send was cancelled", "a new year").
    std::string shortReason() const;
    // What the window shows of the clock's load: the last Send ("Loaded 13 Dec
    // 2026 20:04 UTC, 41 of 41 acknowledged") when it matches, else why not and
    // what to do ("... Send to load the clock again.").
    std::string text() const;
};

// The load state of `clock` from `records` (oldest first), given the messages
// Send would transmit now and the current year.
LoadState loadStateOf(const std::vector<HistoryRecord>& records, const ClockKey& clock,
                      const std::vector<std::string>& messagesNow, int yearNow);

// For each slot of `messagesNow` (what Send would transmit now: clear memory,
// then ten messages a slot), whether the clock holds that slot as it would be
// sent now: the last Send to this clock left it whole, with these messages.
std::vector<bool> heldSlots(const LoadState& state, const std::vector<std::string>& messagesNow);

// The digest Send's record carries for these messages, written in this order.
std::string messagesDigest(const std::vector<std::string>& messages);

}  // namespace quorlane
