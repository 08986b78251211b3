// Whether the clock holds what Send would transmit now, as the history tells.

#include <gtest/gtest.h>

#include <chrono>

#include "history_record.h"
#include "load_state.h"

using namespace quorlane;
using namespace std::chrono;

namespace {

// The clock every case asks about, keyed by settings file, port and device number. The cases copy
// it and change one of the three to make another clock.
const ClockKey kStudio{"/etc/quorlane/studio.ini", "/dev/ttyUSB0", 1};
// kNow is what Send would transmit now. kOther differs from it in one field of the second message,
// so its digest differs too.
const std::vector<std::string> kNow{"<ID01><Z*>\r\n", "<ID01><Z01>26,+,0100,*, ,0100,03290200,10250300\r\n"};
const std::vector<std::string> kOther{"<ID01><Z*>\r\n", "<ID01><Z01>26,+,0100,*, ,0100,03280200,10250300\r\n"};

using C = RecordCommand;

// Every record is stamped 13 Dec 2026 20:00 UTC, which the reason texts show. Outcomes other than
// Acknowledged count half the messages as acknowledged, by integer division: two messages give 1,
// and none give 0.
HistoryRecord record(RecordCommand command, RecordOutcome outcome, const std::vector<std::string>& sent,
                     ClockKey clock = kStudio, int firstYear = 2026) {
    HistoryRecord r;
    r.time = sys_days{2026y / December / 13} + 20h;
    r.clock = std::move(clock);
    r.command = command;
    r.outcome = outcome;
    r.messages = int(sent.size());
    r.acknowledged = outcome == RecordOutcome::Acknowledged ? r.messages : r.messages / 2;
    r.digest = messagesDigest(sent);
    r.firstYear = firstYear;
    return r;
}

// A Send or Sync that ended before any byte reached the line.
HistoryRecord nothingSent(RecordCommand command) {
    // A Failed record with no messages, plus the nothingSent flag that marks a refusal before any
    // byte left.
    HistoryRecord r = record(command, RecordOutcome::Failed, {});
    r.why = "/dev/ttyUSB0: the port is busy";
    r.nothingSent = true;
    return r;
}

}  // namespace

TEST(LoadState, TheLastSendToThisClockDecides) {
    using V = LoadState::Verdict;
    const HistoryRecord loaded = record(C::Send, RecordOutcome::Acknowledged, kNow);
    ClockKey otherDevice = kStudio;
    otherDevice.device = 2;
    ClockKey otherPort = kStudio;
    otherPort.port = "/dev/ttyUSB1";
    ClockKey otherFile = kStudio;
    otherFile.settings = "/etc/quorlane/hall.ini";
    struct Case {
        const char* what;
        std::vector<HistoryRecord> records;
        V verdict;
    };
    // After a whole Send, a later Sync, Upkeep, refused Send or another clock's Send leaves
    // Matches, while a later cancelled, failed or started Send of this clock gives LastIncomplete;
    // a whole Send after any of these gives Matches again. "Loaded last year" uses kOther yet
    // gives NewYear, not Changed.
    const Case cases[] = {
        {"nothing recorded", {}, V::NeverLoaded},
        {"loaded whole with today's messages", {loaded}, V::Matches},
        {"a Sync or an upkeep after it changes nothing",
         {loaded, record(C::Sync, RecordOutcome::Sent, {"<T...>\r\n"}), record(C::Upkeep, RecordOutcome::Failed, {})},
         V::Matches},
        {"only other clocks were loaded",
         {record(C::Send, RecordOutcome::Acknowledged, kNow, otherDevice),
          record(C::Send, RecordOutcome::Acknowledged, kNow, otherPort),
          record(C::Send, RecordOutcome::Acknowledged, kNow, otherFile)},
         V::NeverLoaded},
        {"another clock's failed Send does not count",
         {loaded, record(C::Send, RecordOutcome::Failed, kNow, otherDevice)},
         V::Matches},
        {"the last Send was cancelled", {loaded, record(C::Send, RecordOutcome::Cancelled, kNow)}, V::LastIncomplete},
        {"the last Send failed", {loaded, record(C::Send, RecordOutcome::Failed, kNow)}, V::LastIncomplete},
        {"a failed Send mended by a whole one", {record(C::Send, RecordOutcome::Failed, kNow), loaded}, V::Matches},
        {"dates changed since", {record(C::Send, RecordOutcome::Acknowledged, kOther)}, V::Changed},
        {"loaded last year", {record(C::Send, RecordOutcome::Acknowledged, kOther, kStudio, 2025)}, V::NewYear},
        {"the last Send started and left no end", {loaded, record(C::Send, RecordOutcome::Started, kNow)},
         V::LastIncomplete},
        {"a start followed by its whole end", {record(C::Send, RecordOutcome::Started, kNow), loaded}, V::Matches},
        {"a Send refused before any byte left", {loaded, nothingSent(C::Send)}, V::Matches},
        {"a refused Send does not mend a cut one",
         {loaded, record(C::Send, RecordOutcome::Started, kNow), nothingSent(C::Send)},
         V::LastIncomplete},
        {"only refused Sends", {nothingSent(C::Send)}, V::NeverLoaded},
    };
    for (const Case& c : cases) {
        // The arguments are the history, the clock asked about, the messages Send would transmit
        // now and the current year.
        const LoadState state = loadStateOf(c.records, kStudio, kNow, 2026);
        EXPECT_EQ(state.verdict, c.verdict) << c.what;
        // matches() and both reasons must agree with the verdict: true and empty exactly when it
        // is Matches.
        EXPECT_EQ(state.matches(), c.verdict == V::Matches) << c.what;
        EXPECT_EQ(state.reason().empty(), c.verdict == V::Matches) << c.what;
        EXPECT_EQ(state.shortReason().empty(), c.verdict == V::Matches) << c.what;
    }
}

TEST(LoadState, AcknowledgedButShortOfItsMessagesIsNotWhole) {
    HistoryRecord partial = record(C::Send, RecordOutcome::Acknowledged, kNow);
    // The outcome says Acknowledged, yet with only 1 of 2 messages acknowledged the Send is not
    // taken as whole.
    partial.acknowledged = 1;
    EXPECT_EQ(loadStateOf({partial}, kStudio, kNow, 2026).verdict, LoadState::Verdict::LastIncomplete);
}

TEST(LoadState, ReasonsSayWhatHappened) {
    HistoryRecord cancelled = record(C::Send, RecordOutcome::Cancelled, kNow);
    // The counts are set by hand so the reason shows them: 12 of 41.
    cancelled.acknowledged = 12;
    cancelled.messages = 41;
    const LoadState afterCancel = loadStateOf({cancelled}, kStudio, kNow, 2026);
    EXPECT_EQ(afterCancel.reason(), "The last Send (13 Dec 2026 20:00 UTC) was cancelled; 12 of 41 messages were acknowledged.");
    EXPECT_EQ(afterCancel.shortReason(), "the last Send was cancelled");

    HistoryRecord failed = record(C::Send, RecordOutcome::Failed, kNow);
    failed.why = "/dev/ttyUSB0: no such device";
    // With the helper's default counts, a failed Send of two messages reports 1 of 2.
    EXPECT_EQ(loadStateOf({failed}, kStudio, kNow, 2026).reason(),
              "The last Send (13 Dec 2026 20:00 UTC) failed: /dev/ttyUSB0: no such device; 1 of 2 messages were acknowledged.");

    HistoryRecord started = record(C::Send, RecordOutcome::Started, kNow);
    const LoadState unfinished = loadStateOf({started}, kStudio, kNow, 2026);
    EXPECT_EQ(unfinished.reason(),
              "The last Send (started 13 Dec 2026 20:00 UTC) did not finish: it was stopped part-way (killed, "
              "crashed or the power failed), and the clock may hold only part of it.");
    EXPECT_EQ(unfinished.shortReason(), "the last Send did not finish");
    // The last 30 characters of text() are the closing advice, so the sentence after the reason is
    // checked without repeating the reason.
    EXPECT_EQ(unfinished.text().substr(unfinished.text().size() - 30), " Send to load the clock again.");

    // A reason that ends a sentence is not followed by a stray full stop.
    failed.why = "The Display list holds 100 cities, but the clock has room for 99. Remove some and send again.";
    // The why already ends in a full stop, and the reason goes on with a semicolon without adding
    // another.
    EXPECT_EQ(loadStateOf({failed}, kStudio, kNow, 2026).reason(),
              "The last Send (13 Dec 2026 20:00 UTC) failed: The Display list holds 100 cities, but the clock has "
              "room for 99. Remove some and send again; 1 of 2 messages were acknowledged.");

    // firstYear 2026 and a current year of 2027 give NewYear even though the digest also differs.
    // The reason names the ten years, 2026 to 2035, that the clock was loaded with.
    const LoadState newYear =
        loadStateOf({record(C::Send, RecordOutcome::Acknowledged, kOther, kStudio, 2026)}, kStudio, kNow, 2027);
    EXPECT_EQ(newYear.reason(), "The clock was loaded with 2026 to 2035; it is 2027 now.");
    EXPECT_EQ(newYear.shortReason(), "a new year");
    EXPECT_EQ(loadStateOf({}, kStudio, kNow, 2026).shortReason(), "never loaded from here");
}

TEST(LoadState, TheLastSyncOfThisSettingsFileAndPort) {
    HistoryRecord first = record(C::Sync, RecordOutcome::Sent, {"<T1>\r\n"});
    // The time this Sync set, 20:04:30 UTC, is four and a half minutes after the record's own
    // time. The text below shows it, not the record time.
    first.timeSet = sys_seconds{sys_days{2026y / December / 13}} + 20h + 4min + 30s;
    HistoryRecord failed = record(C::Sync, RecordOutcome::Failed, {});
    ClockKey otherPort = kStudio;
    otherPort.port = "/dev/ttyUSB1";
    const HistoryRecord elsewhere = record(C::Sync, RecordOutcome::Sent, {"<T2>\r\n"}, otherPort);
    const sys_seconds now = *first.timeSet + 1h;
    // The Sync on another port is left out, and with no Send in the history lastSend stays empty.
    const LoadState state = loadStateOf({first, elsewhere}, kStudio, kNow, 2026);
    ASSERT_TRUE(state.lastSync);
    EXPECT_EQ(state.lastSync->timeSet, first.timeSet);
    EXPECT_FALSE(state.lastSyncFailed);
    EXPECT_FALSE(state.lastSend);
    EXPECT_EQ(state.syncText(now), "Time set 20:04:30 UTC");
    // A Sync that failed since is said beside it, whether or not a byte left.
    for (const HistoryRecord& later : {failed, nothingSent(C::Sync)}) {
        // Both a failed Sync and one refused before any byte left set lastSyncFailed. The text
        // then names the failed Sync by its record time; with no earlier Sync it gives only that
        // part.
        const LoadState afterFailure = loadStateOf({first, later, elsewhere}, kStudio, kNow, 2026);
        ASSERT_TRUE(afterFailure.lastSyncFailed);
        EXPECT_EQ(afterFailure.syncText(now), "Time set 20:04:30 UTC; Last Sync 13 Dec 2026 20:00 UTC failed");
        EXPECT_EQ(loadStateOf({later}, kStudio, kNow, 2026).syncText(now), "Last Sync 13 Dec 2026 20:00 UTC failed");
    }
    // A Sync that set the time since ends the failure.
    EXPECT_FALSE(loadStateOf({failed, first}, kStudio, kNow, 2026).lastSyncFailed);
}

TEST(LoadState, DigestIsOfTheMessagesInOrder) {
    // An empty list gives an empty string rather than the digest of no bytes. Otherwise the
    // messages are joined without separators, so {"ab","c"} digests as "abc".
    EXPECT_EQ(messagesDigest({}), "");
    EXPECT_EQ(messagesDigest({"ab", "c"}), bytesDigest("abc"));
    EXPECT_NE(messagesDigest(kNow), messagesDigest(kOther));
    EXPECT_EQ(messagesDigest({"abc"}).rfind("sha256:", 0), 0u);
    // "sha256:" is 7 characters, followed by 64 for the hash.
    EXPECT_EQ(messagesDigest({"abc"}).size(), 7u + 64u);
}

TEST(LoadState, WhichSlotsTheClockHolds) {
    // Clear memory, then two slots of ten messages each.
    std::vector<std::string> now{"<ID01><Z*>\r\n"};
    for (int slot = 1; slot <= 2; ++slot)
        for (int k = 0; k < 10; ++k) now.push_back("slot " + std::to_string(slot) + " year " + std::to_string(k) + "\r\n");
    const auto slotBytes = [&](const std::vector<std::string>& messages, std::size_t slot) {
        std::string bytes;
        for (std::size_t k = 0; k < 10; ++k) bytes += messages[1 + slot * 10 + k];
        return bytes;
    };
    std::vector<std::string> changed = now;
    // Index 15 is the fifth message of the second slot, so only that slot's digest changes.
    changed[15] = "slot 2 year 4 moved\r\n";

    struct Case {
        const char* what;
        std::vector<std::string> digests;  // of the last Send
        std::vector<bool> held;
    };
    const Case cases[] = {
        {"both whole", {slotDigest(slotBytes(now, 0)), slotDigest(slotBytes(now, 1))}, {true, true}},
        {"the second not acknowledged whole", {slotDigest(slotBytes(now, 0)), ""}, {true, false}},
        {"cancelled before the second", {slotDigest(slotBytes(now, 0))}, {true, false}},
        {"the second's dates changed since", {slotDigest(slotBytes(now, 0)), slotDigest(slotBytes(changed, 1))},
         {true, false}},
        {"nothing sent", {}, {false, false}},
    };
    for (const Case& c : cases) {
        // The Send is recorded as Failed, yet each slot whose digest matches still counts as held.
        HistoryRecord send = record(C::Send, RecordOutcome::Failed, now);
        send.slotDigests = c.digests;
        EXPECT_EQ(heldSlots(loadStateOf({send}, kStudio, now, 2026), now), c.held) << c.what;
    }
    // With no history, every slot is not held; with no messages, there are no slots at all.
    EXPECT_EQ(heldSlots(loadStateOf({}, kStudio, now, 2026), now), (std::vector<bool>{false, false}));
    EXPECT_TRUE(heldSlots(loadStateOf({}, kStudio, {}, 2026), {}).empty());
}

TEST(LoadState, WhatTheWindowShows) {
    const HistoryRecord loaded = record(C::Send, RecordOutcome::Acknowledged, kNow);
    // The three texts are for a whole Send with its time and counts, for no Send of this clock,
    // and for a change since the last Send.
    EXPECT_EQ(loadStateOf({loaded}, kStudio, kNow, 2026).text(), "Loaded 13 Dec 2026 20:00 UTC, 2 of 2 acknowledged");
    EXPECT_EQ(loadStateOf({}, kStudio, kNow, 2026).text(), "No Send to this clock is recorded here. Send to load the clock.");
    EXPECT_EQ(loadStateOf({loaded}, kStudio, kOther, 2026).text(),
              "The DST dates, the Display list or a city changed since the last Send. Send to load the clock again.");
}
