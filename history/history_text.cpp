/*
 * Turns history records into the short texts the operator reads: dates, times of day, outcome
 * words, counts and a one-line details string, all in UTC. The helpers in the unnamed namespace
 * build the day, clock and count parts, and the public functions join them. withoutEndedStarts
 * drops each Send start that a later end record on the same clock answers, so the starts that
 * remain are the ones reported as "did not finish".
 */
#include "history_text.h"

#include <algorithm>
#include <cstdio>

#include "calendar_names.h"
#include "city_record.h"

namespace quorlane {

using namespace std::chrono;

namespace {

std::string dayText(sys_days day) {
    const year_month_day date{day};
    char text[24];
    // Months run from 1 to 12, so subtracting one indexes kMonthNames from zero.
    std::snprintf(text, sizeof text, "%u %s %d", unsigned(date.day()), kMonthNames[unsigned(date.month()) - 1].data(),
                  int(date.year()));
    return text;
}

std::string clockText(sys_seconds time, bool withSeconds) {
    // Flooring to days keeps the time of day within 0 to 86399 seconds, even for times before
    // 1970.
    const hh_mm_ss<seconds> clock{time - floor<days>(time)};
    char text[16];
    if (withSeconds)
        std::snprintf(text, sizeof text, "%02d:%02d:%02d UTC", int(clock.hours().count()),
                      int(clock.minutes().count()), int(clock.seconds().count()));
    else
        std::snprintf(text, sizeof text, "%02d:%02d UTC", int(clock.hours().count()), int(clock.minutes().count()));
    return text;
}

std::string countText(const HistoryRecord& r) {
    return std::to_string(r.acknowledged) + " of " + std::to_string(r.messages) + " acknowledged";
}

}  // namespace

std::string formatRecordTime(SysMillis time) {
    const sys_seconds whole = floor<seconds>(time);
    // Seconds and milliseconds are dropped, not rounded, so 20:04:59.900 shows as 20:04.
    return dayText(floor<days>(whole)) + " " + clockText(whole, false);
}

std::string formatRecordTimeFull(SysMillis time) {
    const sys_seconds whole = floor<seconds>(time);
    const year_month_day date{floor<days>(whole)};
    char day[16];
    std::snprintf(day, sizeof day, "%04d-%02u-%02u ", int(date.year()), unsigned(date.month()), unsigned(date.day()));
    return day + clockText(whole, true);
}

std::string withoutFullStop(std::string text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    return text;
}

std::string recordOutcomeText(const HistoryRecord& record) {
    return record.outcome == RecordOutcome::Started ? "did not finish" : recordOutcomeName(record.outcome);
}

std::vector<HistoryRecord> withoutEndedStarts(std::vector<HistoryRecord> records) {
    // From the newest back: the clocks whose later Send record is an end.
    std::vector<ClockKey> ended;
    std::vector<bool> keep(records.size(), true);
    // Going from newest to oldest, each end is held for its clock until the nearest older start on
    // that clock takes it, and that start is dropped. For example, with records "start, start,
    // end" (oldest first), the newer start is dropped and the older one is kept as unfinished.
    for (std::size_t i = records.size(); i-- > 0;) {
        const HistoryRecord& r = records[i];
        if (r.command != RecordCommand::Send) continue;
        // ClockKey equality compares settings, port and device, so an end on another clock never
        // answers this start.
        const auto found = std::find(ended.begin(), ended.end(), r.clock);
        if (r.outcome != RecordOutcome::Started) {
            if (found == ended.end()) ended.push_back(r.clock);
            continue;
        }
        if (found != ended.end()) {
            keep[i] = false;
            ended.erase(found);
        }
    }
    std::vector<HistoryRecord> kept;
    kept.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        if (keep[i]) kept.push_back(std::move(records[i]));
    return kept;
}

std::string lastSendText(const HistoryRecord& send) {
    if (send.outcome == RecordOutcome::Started) return "Last Send " + formatRecordTime(send.time) + " did not finish";
    // completeSend also needs acknowledged == messages; an Acknowledged Send that falls short of
    // that takes the last line.
    if (send.completeSend()) return "Loaded " + formatRecordTime(send.time) + ", " + countText(send);
    return "Last Send " + formatRecordTime(send.time) + " " + recordOutcomeName(send.outcome) + ", " + countText(send);
}

std::string timeSetText(const HistoryRecord& sync, sys_seconds now) {
    if (sync.outcome == RecordOutcome::Failed || sync.outcome == RecordOutcome::Cancelled)
        return "Last Sync " + formatRecordTime(sync.time) + " " + recordOutcomeName(sync.outcome);
    // When no second was recorded, the record's own time, cut to the second, is shown instead.
    const sys_seconds set = sync.timeSet ? *sync.timeSet : floor<seconds>(sync.time);
    // Days are compared in UTC, so a time set at 23:59:59 gains its date once `now` passes UTC
    // midnight.
    const bool today = floor<days>(set) == floor<days>(now);
    return "Time set " + (today ? std::string() : dayText(floor<days>(set)) + " ") + clockText(set, true);
}

std::string recordDetails(const HistoryRecord& r) {
    std::string text;
    // Empty parts are skipped. The text so far loses its trailing full stop before "; ", so a
    // `why` that ends in "." joins cleanly.
    const auto add = [&text](const std::string& part) {
        if (part.empty()) return;
        if (!text.empty()) text = withoutFullStop(std::move(text)) + "; ";
        text += part;
    };
    if (r.command == RecordCommand::Sync) {
        if (r.timeSet) add("set to " + clockText(*r.timeSet, true));
        // Older records do not say; a sync that had both is the usual case and goes unsaid.
        if (r.realTime && !*r.realTime) add("without real-time scheduling");
        if (r.memoryLocked && !*r.memoryLocked) add("memory not locked");
    } else if (r.outcome == RecordOutcome::Started) {
        std::string count = std::to_string(r.messages) + " messages to send";
        if (r.firstYear != 0)
            count += ", " + std::to_string(r.firstYear) + " to " + std::to_string(r.firstYear + kDstYears - 1);
        add(count);
        add("started, and no end was recorded: stopped part-way (killed, crashed or the power failed)");
    } else if (r.messages > 0) {
        std::string count = countText(r);
        if (r.command == RecordCommand::Send && r.firstYear != 0)
            count += ", " + std::to_string(r.firstYear) + " to " + std::to_string(r.firstYear + kDstYears - 1);
        add(count);
    }
    add(r.why);
    if (r.nothingSent) add("nothing reached the clock");
    add(r.clock.port + ", device " + std::to_string(r.clock.device));
    if (r.hostClock == "unsynchronised") add("host clock not synchronised");
    return text;
}

std::string skippedLinesText(const std::string& file, int skipped) {
    // Only exactly 1 takes the singular; 0 reads "0 lines ... are not records".
    if (skipped == 1) return "1 line of " + file + " is not a record and was skipped";
    return std::to_string(skipped) + " lines of " + file + " are not records and were skipped";
}

std::string historyNotWrittenText(const std::string& reason) { return "The history could not be written: " + reason; }

}  // namespace quorlane
