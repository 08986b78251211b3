#pragma once
// One record of the history: what one device command (Send, Sync, a format
// change, an upkeep run) did to one clock. Stored as one line of JSON.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorlane {

using SysMillis = std::chrono::sys_time<std::chrono::milliseconds>;

enum class RecordOutcome {
    Acknowledged,  // every message acknowledged
    Sent,          // written whole; the time-set message awaits no answer
    Cancelled,     // stopped on request
    Failed,        // not acknowledged, refused, or the port failed: `why` says
    Started,       // a Send about to write its first message; its end follows in
                   // another record, and a start with no end did not finish
};

// "acknowledged", "sent", "cancelled", "failed", "started".
const char* recordOutcomeName(RecordOutcome outcome);

// The device command a record is about.
enum class RecordCommand { Send, Sync, Format, Upkeep };

// "send", "sync", "format", "upkeep": as the history file and its readers spell it.
const char* recordCommandName(RecordCommand command);

// Which clock a record is about: the settings file, the port and the device number.
struct ClockKey {
    std::string settings;  // absolute, links followed, as UTF-8 text
    std::string port;      // the device or address the port named
    int device = 0;        // [Send] ID
    bool operator==(const ClockKey&) const = default;
};

struct HistoryRecord {
    SysMillis time{};   // when the command ended, UTC
    ClockKey clock;
    RecordCommand command = RecordCommand::Send;
    std::string origin;   // "window", "window timer", "command line"
    RecordOutcome outcome = RecordOutcome::Failed;
    std::string why;      // what failed and why; for upkeep, what it did
    int acknowledged = 0; // messages the device acknowledged ...
    int messages = 0;     // ... of this many the command was to send
    std::string digest;   // "sha256:" and the hex digest of the messages written, each once
    // send: for each Display slot sent, in order, slotDigest() of its messages
    // when the clock acknowledged every one of them, else "" (not held).
    std::vector<std::string> slotDigests;
    int firstYear = 0;    // send: the first of the ten years sent
    std::optional<std::chrono::sys_seconds> timeSet;  // sync: the second the clock was set to
    // sync: whether its last wait and write ran under real-time scheduling
    // and with the program's memory locked, and why not when either was not
    // had (not allowed, and what would allow it). Unset in older records.
    std::optional<bool> realTime;
    std::optional<bool> memoryLocked;
    std::string realTimeWhy;
    std::string hostClock = "unknown";  // "synchronised", "unsynchronised" or "unknown"
    std::optional<std::chrono::microseconds> hostClockMaxError;
    std::string tzdata = "unknown";     // the time-zone data's version
    // Nothing of the command reached the line (refused, the port could not be
    // opened, cancelled before its first message): what the clock holds is
    // as before, and the load state passes over the record.
    bool nothingSent = false;

    // A Send that loaded the clock whole.
    bool completeSend() const {
        return command == RecordCommand::Send && outcome == RecordOutcome::Acknowledged && acknowledged == messages;
    }
};

// What a record that sums up a run (upkeep's) keeps of a Send or a Sync it
// ran: a Send's counts, digest and first year; a Sync's second. The fields
// that say what a command left on the clock are named here once.
void keepOutcomeOf(HistoryRecord& summary, const HistoryRecord& command);

// The record as one line of JSON (no line break).
std::string toJsonLine(const HistoryRecord& record);
// The record a line holds, or nothing when the line is not one (torn, garbled).
std::optional<HistoryRecord> fromJsonLine(std::string_view line);

// "2026-12-13T20:04:30.125Z"
std::string formatUtcMillis(SysMillis time);

// "sha256:" and the hex SHA-256 of `bytes`.
std::string bytesDigest(std::string_view bytes);
// A short digest of one slot's messages (16 hex digits of their SHA-256):
// enough to tell whether they changed, small enough for every slot of every record.
std::string slotDigest(std::string_view bytes);

}  // namespace quorlane
