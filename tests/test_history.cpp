// The history file: records as JSON lines, appends whole under a lock from
// several processes, the bound on its size, lines that are not records, and
// where the file lives.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "env_scope.h"
#include "history_file.h"
#include "history_place.h"
#include "history_text.h"
#include "temp_settings.h"

using namespace quorlane;
using namespace std::chrono;

namespace {

// A fixed instant with a millisecond part, so the JSON tests can check that milliseconds survive
// and that floor<seconds> drops them.
const SysMillis kAt = sys_days{2026y / December / 13} + 20h + 4min + 30s + 125ms;

// A Send record with every field a JSON line carries. The outcome is Acknowledged only when
// acknowledged equals messages and Failed otherwise, so sendRecord(38, 41) is Failed.
HistoryRecord sendRecord(int acknowledged = 41, int messages = 41) {
    HistoryRecord r;
    r.time = kAt;
    r.clock = {"/etc/quorlane/studio.ini", "/dev/ttyUSB0", 1};
    r.command = RecordCommand::Send;
    r.origin = "command line";
    r.outcome = acknowledged == messages ? RecordOutcome::Acknowledged : RecordOutcome::Failed;
    r.acknowledged = acknowledged;
    r.messages = messages;
    r.digest = bytesDigest("<ID01><Z*>\r\n");
    r.firstYear = 2026;
    // The second slot digest is empty, so empty array elements must round-trip too.
    r.slotDigests = {slotDigest("<ID01><Z01>..."), ""};
    r.hostClock = "synchronised";
    r.hostClockMaxError = 12ms;
    r.tzdata = "2025b";
    return r;
}

// Compares field by field so a mismatch names its field. Every HistoryRecord field is listed here,
// so a new field needs a line here.
void expectSame(const HistoryRecord& a, const HistoryRecord& b) {
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.clock, b.clock);
    EXPECT_EQ(a.command, b.command);
    EXPECT_EQ(a.origin, b.origin);
    EXPECT_EQ(a.outcome, b.outcome);
    EXPECT_EQ(a.why, b.why);
    EXPECT_EQ(a.acknowledged, b.acknowledged);
    EXPECT_EQ(a.messages, b.messages);
    EXPECT_EQ(a.digest, b.digest);
    EXPECT_EQ(a.firstYear, b.firstYear);
    EXPECT_EQ(a.slotDigests, b.slotDigests);
    EXPECT_EQ(a.timeSet, b.timeSet);
    EXPECT_EQ(a.hostClock, b.hostClock);
    EXPECT_EQ(a.hostClockMaxError, b.hostClockMaxError);
    EXPECT_EQ(a.tzdata, b.tzdata);
    EXPECT_EQ(a.nothingSent, b.nothingSent);
    EXPECT_EQ(a.realTime, b.realTime);
    EXPECT_EQ(a.memoryLocked, b.memoryLocked);
    EXPECT_EQ(a.realTimeWhy, b.realTimeWhy);
}

}  // namespace

TEST(HistoryRecord, RoundTripsThroughOneJsonLine) {
    HistoryRecord sync = sendRecord();
    sync.command = RecordCommand::Sync;
    sync.outcome = RecordOutcome::Sent;
    sync.messages = 1;
    sync.acknowledged = 0;
    sync.firstYear = 0;
    sync.slotDigests.clear();
    // timeSet is a whole second past kAt; the fixed lines below show it written without a
    // fraction.
    sync.timeSet = floor<seconds>(kAt) + 1s;
    // Clearing optional fields and giving the flags non-default values checks that both absence
    // and presence round-trip.
    sync.hostClockMaxError.reset();
    sync.realTime = false;
    sync.memoryLocked = true;
    sync.realTimeWhy = "real-time scheduling was not allowed (Operation not permitted; RLIMIT_RTPRIO 0)";
    HistoryRecord cancelled = sendRecord(12, 41);
    cancelled.outcome = RecordOutcome::Cancelled;
    cancelled.why = "cancelled at Send \"Zürich\" Year 2029";  // quotes and non-ASCII survive
    cancelled.clock.settings = "/home/op/Uhren/Zürich.ini";
    for (const HistoryRecord& r : {sendRecord(), sync, cancelled}) {
        const std::string line = toJsonLine(r);
        // A record must be a single line, because the file holds one record per line.
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        const std::optional<HistoryRecord> back = fromJsonLine(line);
        ASSERT_TRUE(back) << line;
        expectSame(*back, r);
    }
    // Time is written in UTC as ISO text with milliseconds and a Z suffix.
    EXPECT_NE(toJsonLine(sendRecord()).find("\"time\":\"2026-12-13T20:04:30.125Z\""), std::string::npos);
}

// Lines as the history file has always held them read back to the same
// record and are written again to the same text, for every command.
TEST(HistoryRecord, FileTextStaysAsItWas) {
    // Keys appear in alphabetical order. hostClockMaxError is stored in microseconds, so 12ms
    // becomes 12000. Settings, port and device together form the clock key. Keys such as timeSet,
    // nothingSent and slots appear only in the lines that set them.
    const std::string lines[] = {
        R"({"acknowledged":41,"command":"send","device":1,"digest":"sha256:00ff","firstYear":2026,)"
        R"("hostClock":"synchronised","hostClockMaxErrorUs":12000,"messages":41,"origin":"command line",)"
        R"("outcome":"acknowledged","port":"/dev/ttyUSB0","settings":"/etc/quorlane/studio.ini",)"
        R"("slots":["0123456789abcdef",""],"time":"2026-12-13T20:04:30.125Z","tzdata":"2025b","why":""})",
        R"({"acknowledged":0,"command":"sync","device":0,"digest":"","hostClock":"unknown","messages":1,)"
        R"("nothingSent":true,"origin":"window timer","outcome":"failed","port":"/dev/ttyS0","settings":"/a.ini",)"
        R"("time":"2026-12-13T20:04:30.000Z","timeSet":"2026-12-13T20:04:31Z","tzdata":"unknown","why":"busy"})",
        R"({"acknowledged":1,"command":"format","device":0,"digest":"","hostClock":"unknown","messages":1,)"
        R"("origin":"window","outcome":"acknowledged","port":"/dev/ttyS0","settings":"/a.ini",)"
        R"("time":"2026-12-13T20:04:30.000Z","tzdata":"unknown","why":""})",
        R"({"acknowledged":0,"command":"upkeep","device":0,"digest":"","hostClock":"unknown","messages":0,)"
        R"("origin":"command line","outcome":"cancelled","port":"/dev/ttyS0","settings":"/a.ini",)"
        R"("time":"2026-12-13T20:04:30.000Z","tzdata":"unknown","why":""})",
    };
    const RecordCommand commands[] = {RecordCommand::Send, RecordCommand::Sync, RecordCommand::Format,
                                      RecordCommand::Upkeep};
    // Parsing and then writing must give back the exact text, so the writer's key order and number
    // forms cannot change.
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        const std::optional<HistoryRecord> r = fromJsonLine(lines[i]);
        ASSERT_TRUE(r) << lines[i];
        EXPECT_EQ(r->command, commands[i]) << lines[i];
        EXPECT_EQ(toJsonLine(*r), lines[i]);
    }
    const HistoryRecord send = *fromJsonLine(lines[0]);
    EXPECT_EQ(send.time, kAt);
    EXPECT_EQ(send.clock, (ClockKey{"/etc/quorlane/studio.ini", "/dev/ttyUSB0", 1}));
    // 41 of 41 acknowledged makes this a complete send.
    EXPECT_TRUE(send.completeSend());
    EXPECT_EQ(send.slotDigests, (std::vector<std::string>{"0123456789abcdef", ""}));
    EXPECT_EQ(send.hostClockMaxError, 12ms);
    const HistoryRecord sync = *fromJsonLine(lines[1]);
    EXPECT_EQ(sync.timeSet, floor<seconds>(kAt) + 1s);
    EXPECT_TRUE(sync.nothingSent);
    EXPECT_EQ(sync.why, "busy");
}

TEST(HistoryRecord, LinesThatAreNotRecordsAreRefused) {
    const std::string whole = toJsonLine(sendRecord());
    // Each case lacks something the parser needs: a whole JSON object, a known outcome, a valid
    // calendar time (Feb 30 is refused), a known non-empty command, or a device key.
    const std::string cases[] = {
        whole.substr(0, whole.size() / 2),  // torn by a crash
        "garbage",
        "[]",
        "{}",
        R"({"time":"2026-12-13T20:04:30Z","command":"send","device":1,"outcome":"maybe"})",
        R"({"time":"13 Dec 2026","command":"send","device":1,"outcome":"sent"})",
        R"({"time":"2026-02-30T20:04:30Z","command":"send","device":1,"outcome":"sent"})",
        R"({"time":"2026-12-13T20:04:30Z","command":"","device":1,"outcome":"sent"})",
        R"({"time":"2026-12-13T20:04:30Z","command":"erase","device":1,"outcome":"sent"})",  // no such command
        R"({"time":"2026-12-13T20:04:30Z","command":"sync","outcome":"sent"})",
    };
    for (const std::string& line : cases) EXPECT_FALSE(fromJsonLine(line)) << line;
    // A line holding only time, command, device and outcome is accepted.
    EXPECT_TRUE(fromJsonLine(R"({"time":"2026-12-13T20:04:30Z","command":"sync","device":0,"outcome":"sent"})"));
}

TEST(HistoryFile, AppendsWholeLinesAndReadsThemBackOldestFirst) {
    test::TempSettings dir;
    // append creates the missing state/quorlane folders.
    HistoryFile history(dir.dir() / "state" / "quorlane" / "history.jsonl");  // the folders are made
    // Reading a file that does not exist yet gives no records.
    EXPECT_TRUE(history.read().records.empty());
    for (int i = 0; i < 3; ++i) {
        HistoryRecord r = sendRecord(i, 41);
        ASSERT_TRUE(history.append(r)) << i;
    }
    const HistoryRead read = history.read();
    EXPECT_EQ(read.skipped, 0);
    EXPECT_EQ(read.error, "");
    ASSERT_EQ(read.records.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read.records[std::size_t(i)].acknowledged, i);
    const std::string bytes = test::readFile(history.path());
    // Three appends leave three newline-terminated lines.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 3);
    // No .lock file remains next to the history after the appends.
    EXPECT_FALSE(std::filesystem::exists(history.path().string() + ".lock"));
}

TEST(HistoryFile, TornAndGarbledLinesAreSkippedAndCounted) {
    test::TempSettings dir;
    HistoryFile history(dir.dir() / "history.jsonl");
    ASSERT_TRUE(history.append(sendRecord(1, 41)));
    const std::string whole = toJsonLine(sendRecord(2, 41));
    // A crash in the middle of a record, then someone's note, then a record.
    std::ofstream(history.path(), std::ios::app) << whole.substr(0, 40) << "\nnot json\n\n";
    ASSERT_TRUE(history.append(sendRecord(3, 41)));
    // A record torn at the end: the next append starts a line of its own.
    std::ofstream(history.path(), std::ios::app) << whole.substr(0, 30);
    HistoryRead read = history.read();
    // The three skipped lines are the torn start, the note and the torn tail. The blank line is
    // not counted.
    EXPECT_EQ(read.skipped, 3);
    ASSERT_TRUE(history.append(sendRecord(4, 41)));
    read = history.read();
    // The append after the torn tail started on a line of its own, so record 4 reads back whole
    // and the count stays at 3.
    EXPECT_EQ(read.skipped, 3);
    ASSERT_EQ(read.records.size(), 3u);
    EXPECT_EQ(read.records[0].acknowledged, 1);
    EXPECT_EQ(read.records[1].acknowledged, 3);
    EXPECT_EQ(read.records[2].acknowledged, 4);
    // The wording is singular or plural according to the count.
    EXPECT_EQ(skippedLinesText("h.jsonl", 1), "1 line of h.jsonl is not a record and was skipped");
    EXPECT_EQ(skippedLinesText("h.jsonl", 3), "3 lines of h.jsonl are not records and were skipped");
}

TEST(HistoryFile, KeepsTheNewestBytesOnceItGrowsPastItsBound) {
    test::TempSettings dir;
    // The second argument is the size bound; here it is kLongestRecord, the smallest bound these
    // tests use.
    HistoryFile history(dir.dir() / "history.jsonl", kLongestRecord);
    // Records of one length: 100 to 999 acknowledged of 999.
    const std::size_t line = toJsonLine(sendRecord(100, 999)).size() + 1;
    // fits is how many lines the bound holds, and most is how many fit in the bound plus a
    // quarter, which is the size the file may still reach untouched.
    const int fits = int(kLongestRecord / line);
    const int most = int((kLongestRecord + kLongestRecord / 4) / line);
    // Up to a quarter more than the bound is let be, so not every append rewrites the file.
    for (int i = 0; i < most; ++i) ASSERT_TRUE(history.append(sendRecord(100 + i, 999)));
    EXPECT_EQ(history.read().records.size(), std::size_t(most));
    // One more line passes the quarter, so the append rewrites the file and keeps only the newest
    // fits records. For example, with fits 10 and most 12, records 100 to 112 are written and 103
    // to 112 kept, since 100 + 12 + 1 - 10 = 103.
    ASSERT_TRUE(history.append(sendRecord(100 + most, 999)));
    const HistoryRead read = history.read();
    ASSERT_EQ(read.records.size(), std::size_t(fits));
    EXPECT_EQ(read.records.front().acknowledged, 100 + most + 1 - fits);
    EXPECT_EQ(read.records.back().acknowledged, 100 + most);
    EXPECT_EQ(read.skipped, 0);
    // After trimming, the file is within the bound itself, not within the quarter above it.
    EXPECT_LE(std::filesystem::file_size(history.path()), kLongestRecord);
}

TEST(HistoryFile, OneHugeLineIsNeitherReadWholeNorKept) {
    test::TempSettings dir;
    HistoryFile history(dir.dir() / "history.jsonl");
    // One line half again as long as kKeptBytes, followed by a single record.
    std::ofstream(history.path()) << std::string(3 * kKeptBytes / 2, 'x') << '\n' << toJsonLine(sendRecord(1, 41)) << '\n';
    // Read: only what a writer would keep, the cut line left out rather than counted.
    HistoryRead read = history.read();
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_EQ(read.skipped, 0);
    // The next append trims the file to its newest records.
    ASSERT_TRUE(history.append(sendRecord(2, 41)));
    read = history.read();
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(read.records.back().acknowledged, 2);
    // The rewrite drops the huge line, leaving the file under twice kLongestRecord.
    EXPECT_LT(std::filesystem::file_size(history.path()), 2 * kLongestRecord);
}

TEST(HistoryFile, ARecordLongerThanAnyIsRefused) {
    test::TempSettings dir;
    HistoryFile history(dir.dir() / "history.jsonl");
    HistoryRecord r = sendRecord();
    // A why of kLongestRecord characters alone makes the line longer than any record may be.
    r.why = std::string(kLongestRecord, 'w');
    const WriteResult written = history.append(r);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error.find("is longer than the 65536 a record may take"), std::string::npos) << written.error;
    // The refused record creates no file.
    EXPECT_FALSE(std::filesystem::exists(history.path()));
}

TEST(HistoryFile, SomethingOtherThanARegularFileIsRefusedWithAWord) {
    test::TempSettings dir;
    const std::filesystem::path fifo = dir.dir() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* target;
        const char* what;
    };
    // Each target is reached through a symlink named history.jsonl, so the file-type check applies
    // to what the link points at.
    const Case cases[] = {{"/dev/null", "it is a character device"},
                          {fifo.c_str(), "it is a named pipe (FIFO)"},
                          {dir.dir().c_str(), "it is a folder"}};
    for (const Case& c : cases) {
        const std::filesystem::path link = dir.dir() / "history.jsonl";
        std::filesystem::remove(link);
        std::filesystem::create_symlink(c.target, link);
        HistoryFile history(link);
        const WriteResult written = history.append(sendRecord());
        ASSERT_FALSE(written) << c.target;
        EXPECT_NE(written.error.find(c.what), std::string::npos) << written.error;
        EXPECT_NE(written.error.find("nothing was recorded"), std::string::npos) << written.error;
        // For the pipe, read reports the file type instead of blocking while it waits for a
        // writer.
        const HistoryRead read = history.read();  // no wait for a writer on the pipe
        EXPECT_NE(read.error.find(c.what), std::string::npos) << read.error;
        EXPECT_TRUE(read.records.empty());
    }
}

TEST(HistoryFile, SeveralProcessesAppendingAtOnceLeaveWholeLines) {
    test::TempSettings dir;
    const std::filesystem::path file = dir.dir() / "history.jsonl";
    // Four forked children each append 100 records to the same file.
    constexpr int kProcesses = 4, kEach = 100;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The smallest bound, so rewrites meet appends.
            HistoryFile history(file, kLongestRecord);
            HistoryRecord r = sendRecord();
            // Each child's why is one letter repeated: process 0 writes 300 a's, process 1 writes
            // 1000 b's, and so on. A line that mixed two processes would fail the one-letter check
            // below.
            r.why = std::string(300 + p * 700, char('a' + p));  // long lines, several sizes
            bool ok = true;
            for (int i = 0; i < kEach; ++i) {
                r.acknowledged = i;
                ok = bool(history.append(r)) && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child exits with 0 only if every one of its appends succeeded.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const HistoryRead read = HistoryFile(file).read();
    EXPECT_EQ(read.skipped, 0);
    // Trimmed to the bound at some point, never far below it, every record whole.
    const std::uintmax_t size = std::filesystem::file_size(file);
    // The size is at least the bound less 4000 bytes and at most a quarter over the bound.
    EXPECT_GE(size, kLongestRecord - 4000);
    EXPECT_LE(size, kLongestRecord + kLongestRecord / 4);
    for (const HistoryRecord& r : read.records) {
        ASSERT_FALSE(r.why.empty());
        // Every record's why is one repeated letter, so no append was interleaved with another's.
        EXPECT_EQ(r.why, std::string(r.why.size(), r.why[0]));
    }
    // The newest stays: the last append of all was some process's last.
    ASSERT_FALSE(read.records.empty());
    // The last append overall was some child's last, with acknowledged 99, and a trim does not
    // drop the newest record.
    EXPECT_EQ(read.records.back().acknowledged, kEach - 1);
}

TEST(HistoryFile, AFolderThatCannotBeMadeIsReported) {
    test::TempSettings dir;
    // A plain file sits where a folder is needed, so creating the folders fails.
    std::ofstream(dir.dir() / "plain") << "a file, not a folder";
    HistoryFile history(dir.dir() / "plain" / "quorlane" / "history.jsonl");
    const WriteResult written = history.append(sendRecord());
    ASSERT_FALSE(written);
    EXPECT_NE(written.error.find("cannot create the folder"), std::string::npos) << written.error;
}

TEST(HistoryPlace, StateDirectoryThenXdgStateHomeThenHome) {
    struct Case {
        const char* stateDirectory;
        const char* xdgStateHome;
        const char* expected;
    };
    // An absolute STATE_DIRECTORY is used as it is, taking the first entry of a colon-separated
    // list and adding no quorlane folder. Otherwise an absolute XDG_STATE_HOME plus quorlane is
    // used, and otherwise HOME/.local/state plus quorlane. Relative and empty values are passed
    // over.
    const Case cases[] = {
        {"/var/lib/quorlane", "/x/state", "/var/lib/quorlane/history.jsonl"},
        {"/var/lib/quorlane:/var/lib/other", nullptr, "/var/lib/quorlane/history.jsonl"},
        {"relative", "/x/state", "/x/state/quorlane/history.jsonl"},
        {nullptr, "/x/state", "/x/state/quorlane/history.jsonl"},
        {nullptr, "relative/state", "/home/op/.local/state/quorlane/history.jsonl"},
        {nullptr, "", "/home/op/.local/state/quorlane/history.jsonl"},
        {nullptr, nullptr, "/home/op/.local/state/quorlane/history.jsonl"},
    };
    const test::EnvScope home("HOME", "/home/op");
    for (const Case& c : cases) {
        const test::EnvScope state("STATE_DIRECTORY", c.stateDirectory);
        const test::EnvScope xdg("XDG_STATE_HOME", c.xdgStateHome);
        EXPECT_EQ(defaultHistoryFile(), std::filesystem::path(c.expected))
            << (c.stateDirectory ? c.stateDirectory : "-") << " " << (c.xdgStateHome ? c.xdgStateHome : "-");
    }
}

TEST(HistoryText, WhatTheOperatorReads) {
    HistoryRecord send = sendRecord();
    // The short form is to the minute and the full form to the second, both in UTC.
    EXPECT_EQ(formatRecordTime(send.time), "13 Dec 2026 20:04 UTC");
    EXPECT_EQ(formatRecordTimeFull(send.time), "2026-12-13 20:04:30 UTC");
    EXPECT_EQ(lastSendText(send), "Loaded 13 Dec 2026 20:04 UTC, 41 of 41 acknowledged");
    // The year span is firstYear through firstYear + 9.
    EXPECT_EQ(recordDetails(send), "41 of 41 acknowledged, 2026 to 2035; /dev/ttyUSB0, device 1");
    HistoryRecord failed = sendRecord(38, 41);
    failed.why = "3 not acknowledged, the first: Send Paris Year 2029";
    failed.hostClock = "unsynchronised";
    // A failed send adds its why and a host-clock warning to the details, and its summary says
    // failed along with the counts.
    EXPECT_EQ(lastSendText(failed), "Last Send 13 Dec 2026 20:04 UTC failed, 38 of 41 acknowledged");
    EXPECT_EQ(recordDetails(failed), "38 of 41 acknowledged, 2026 to 2035; 3 not acknowledged, the first: Send Paris "
                                     "Year 2029; /dev/ttyUSB0, device 1; host clock not synchronised");
    HistoryRecord sync = sendRecord();
    sync.command = RecordCommand::Sync;
    sync.timeSet = floor<seconds>(kAt);
    // Within the same UTC day only the time is shown. At +4h the day has passed midnight, so the
    // date is added.
    EXPECT_EQ(timeSetText(sync, floor<seconds>(kAt) + 3h), "Time set 20:04:30 UTC");
    EXPECT_EQ(timeSetText(sync, floor<seconds>(kAt) + 4h), "Time set 13 Dec 2026 20:04:30 UTC");  // the next day
    EXPECT_EQ(recordDetails(sync), "set to 20:04:30 UTC; /dev/ttyUSB0, device 1");
    // What the sync's critical span lacked is said; having both is the usual case.
    sync.realTime = sync.memoryLocked = true;
    // Having both flags true adds nothing. Each false flag adds its own phrase, real-time
    // scheduling first and then memory.
    EXPECT_EQ(recordDetails(sync), "set to 20:04:30 UTC; /dev/ttyUSB0, device 1");
    sync.realTime = false;
    EXPECT_EQ(recordDetails(sync), "set to 20:04:30 UTC; without real-time scheduling; /dev/ttyUSB0, device 1");
    sync.memoryLocked = false;
    EXPECT_EQ(recordDetails(sync),
              "set to 20:04:30 UTC; without real-time scheduling; memory not locked; /dev/ttyUSB0, device 1");
    sync.realTime = sync.memoryLocked = std::nullopt;
    HistoryRecord syncFailed = sync;
    syncFailed.outcome = RecordOutcome::Failed;
    syncFailed.timeSet.reset();
    // With no timeSet and a Failed outcome, the text gives the attempt's time to the minute.
    EXPECT_EQ(timeSetText(syncFailed, floor<seconds>(kAt) + 3h), "Last Sync 13 Dec 2026 20:04 UTC failed");
}

TEST(HistoryText, ASendThatDidNotFinishAndOneThatSentNothing) {
    HistoryRecord started = sendRecord(0, 41);
    started.outcome = RecordOutcome::Started;
    started.slotDigests.clear();
    EXPECT_EQ(lastSendText(started), "Last Send 13 Dec 2026 20:04 UTC did not finish");
    EXPECT_EQ(recordOutcomeText(started), "did not finish");
    // For a Started send the counts read as messages to send, and the details explain that no end
    // was recorded.
    EXPECT_EQ(recordDetails(started), "41 messages to send, 2026 to 2035; started, and no end was recorded: stopped "
                                      "part-way (killed, crashed or the power failed); /dev/ttyUSB0, device 1");
    expectSame(*fromJsonLine(toJsonLine(started)), started);

    HistoryRecord refused = sendRecord(0, 1001);
    refused.why = "The Display list holds 100 cities, but the clock has room for 99. Remove some and send again.";
    refused.nothingSent = true;
    EXPECT_EQ(recordOutcomeText(refused), "failed");
    // nothingSent adds "nothing reached the clock". The why's closing full stop does not appear
    // before the separator.
    EXPECT_EQ(recordDetails(refused), "0 of 1001 acknowledged, 2026 to 2035; The Display list holds 100 cities, but "
                                      "the clock has room for 99. Remove some and send again; nothing reached the "
                                      "clock; /dev/ttyUSB0, device 1");
    expectSame(*fromJsonLine(toJsonLine(refused)), refused);
    // nothingSent is written only when true, which leaves ordinary lines unchanged.
    EXPECT_EQ(toJsonLine(sendRecord()).find("nothingSent"), std::string::npos);  // said only when true
}

TEST(HistoryText, StartsOfSendsThatEndedAreNotListed) {
    // Builds a send record with a given outcome, device and acknowledged count; the acknowledged
    // count serves as the record's label.
    const auto at = [](RecordOutcome outcome, int device, int acknowledged) {
        HistoryRecord r = sendRecord();
        r.outcome = outcome;
        r.clock.device = device;
        r.acknowledged = acknowledged;
        return r;
    };
    HistoryRecord sync = sendRecord();
    sync.command = RecordCommand::Sync;
    sync.outcome = RecordOutcome::Sent;
    const std::vector<HistoryRecord> records{
        at(RecordOutcome::Started, 1, 0),       // ended by 3
        at(RecordOutcome::Started, 2, 1),       // another clock's, did not finish (5 starts again)
        sync,
        at(RecordOutcome::Acknowledged, 1, 3),
        at(RecordOutcome::Started, 1, 4),       // did not finish: the last for device 1
        at(RecordOutcome::Started, 2, 5),       // ended by 6
        at(RecordOutcome::Failed, 2, 6),
    };
    std::vector<int> listed;
    // A Started record is dropped only when the next send for the same clock ends it. Record 0 is
    // followed by 3 on device 1, and 5 by 6 on device 2. Record 1 is followed by another start,
    // and 4 by nothing, so both stay. Syncs are kept and labelled -1.
    for (const HistoryRecord& r : withoutEndedStarts(records)) listed.push_back(r.command == RecordCommand::Sync ? -1 : r.acknowledged);
    EXPECT_EQ(listed, (std::vector<int>{1, -1, 3, 4, 6}));
}
