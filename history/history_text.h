#pragma once
// Records as the operator reads them, in the window and on the command line.

#include <chrono>
#include <string>
#include <vector>

#include "history_record.h"

namespace quorlane {

// "13 Dec 2026 20:04 UTC"
std::string formatRecordTime(SysMillis time);
// "2026-12-13 20:04:30 UTC"
std::string formatRecordTimeFull(SysMillis time);

// "Loaded 13 Dec 2026 20:04 UTC, 41 of 41 acknowledged" for a Send that
// loaded the clock whole; "Last Send 13 Dec 2026 20:04 UTC cancelled, 12 of
// 41 acknowledged" for one that did not; "Last Send 13 Dec 2026 20:04 UTC
// did not finish" for a start with no end.
std::string lastSendText(const HistoryRecord& send);
// "Time set 20:04:30 UTC", with the date in front when it is not `now`'s day;
// for a Sync that did not set the time, "Last Sync 13 Dec 2026 20:04 UTC
// failed" (or "cancelled").
std::string timeSetText(const HistoryRecord& sync, std::chrono::sys_seconds now);

// The outcome as the operator reads it: recordOutcomeName(), but "did not
// finish" for a Send's start that no end follows.
std::string recordOutcomeText(const HistoryRecord& record);

// `records` (oldest first) without the starts of Sends that ended: each one
// left its end in a later record. The starts left are Sends that did not finish.
std::vector<HistoryRecord> withoutEndedStarts(std::vector<HistoryRecord> records);

// `text` without the full stop at its end, to go before "; " or ": ".
std::string withoutFullStop(std::string text);

// What a record says beyond its time, command and outcome, in one line:
// "41 of 41 acknowledged, 2026 to 2035", "set to 20:04:30 UTC", why it
// failed, the port and device number, and a host clock that was not
// synchronised.
std::string recordDetails(const HistoryRecord& record);

// "1 line of FILE is not a record and was skipped", "3 lines of FILE are not
// records and were skipped".
std::string skippedLinesText(const std::string& file, int skipped);
// "The history could not be written: REASON".
std::string historyNotWrittenText(const std::string& reason);

}  // namespace quorlane
