// The acknowledged transmit on a virtual clock: the exact transmissions,
// waits and status texts for each kind of device, the matching of replies to
// their message, the bounds of the tuning keys and cancelling.

#include "send_with_ack.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ms_comm.h"
#include "profile.h"
#include "serial_fakes.h"
#include "temp_settings.h"

namespace quorlane {
namespace {

using test::Reply;
using Log = std::vector<std::string>;

// Twelve bytes: "<ID01>" is 6, "<F2>" 4, CR LF 2; its first six bytes are the header that a reply
// must repeat.
const std::string kMessage = "<ID01><F2>\r\n";  // 12 bytes, header <ID01>
// The event log writes CR and LF as \r and \n, so these are the log lines for writing the message
// and reading its acknowledgement.
const std::string kSent = "write <ID01><F2>\\r\\n";
const std::string kAck = "read <ID01>ACK\\r\\n";
// With the file's default Delay the first-byte wait is 490 ms; when nothing arrives it ends by
// timeout.
const Log kSilentWait = {"wait 490 -> timeout"};
// The CharDelay pause after the last read, which nothing more ends early.
const std::string kQuiet = "wait 50 -> timeout";

// Every fake writes to one EventLog, so a test compares a single ordered record of discards,
// writes, reads, waits, statuses, repaints and sleeps. Members are built in declaration order:
// settings before profile, port before comm.
class SendWithAckTest : public ::testing::Test {
protected:
    // Replaces the whole file; timing is read afresh from the profile on each send, so this must
    // come before the send it should affect.
    void useSettings(const std::string& send) { settings.write("[Send]\n" + send); }

    bool send(bool waitForAck = true) { return sendMessage(kMessage, waitForAck); }
    // Opens the port only if it is closed, so a second send in one test reuses the open port.
    bool sendMessage(const std::string& message, bool waitForAck = true) {
        if (!comm.GetPortOpen()) comm.SetPortOpen(true);
        return SendWithAck(comm, waiter, progress, LinkTiming::read(profile), message, waitForAck);
    }
    // In the expectations, equal entries in a row appear once with a count, as in "wait 3000 -> 10
    // x12".
    Log log() const { return events.compact(); }
    // Joins the lists in the order given.
    static Log concat(std::initializer_list<Log> parts) {
        Log out;
        for (const Log& part : parts) out.insert(out.end(), part.begin(), part.end());
        return out;
    }

    test::TempSettings settings{"[Send]\n"};
    Profile profile{settings.path()};
    test::EventLog events;
    test::LoggingWaiter waiter{events};
    test::LoggingProgress progress{events};
    test::ScriptedPort port{waiter, events};
    CMSComm comm{port, profile};
};

// Every attempt of an unanswered message ends like this; `next` is the status kept up.
Log unanswered(const std::string& next) {
    // "repaint both" here, where an acknowledgement uses a plain "repaint"; `next` is "Repeat"
    // before a retry and empty after the last attempt.
    return {"status Timeout", "repaint both", "sleep 100", "status " + next, "repaint both"};
}
// The ACK status is shown for 100 ms and then cleared.
const Log kAcknowledged = {"status ACK", "repaint", "sleep 100", "status "};

TEST_F(SendWithAckTest, SilentDeviceWithoutRepeatIsOneTransmissionThenFalse) {
    EXPECT_FALSE(send());
    EXPECT_EQ(log(), concat({{"discard", kSent}, kSilentWait, unanswered("")}));
}

// A reply waiting at time 0 is read at once with no first-byte wait; one quiet CharDelay of 50 ms
// then ends collecting.
TEST_F(SendWithAckTest, ImmediateEchoIsAcknowledgedAfterOneCharDelay) {
    port.replies = {Reply{0, "<ID01>ACK\r\n"}};
    EXPECT_TRUE(send());
    EXPECT_EQ(log(), concat({{"discard", kSent, "read <ID01>ACK\\r\\n", kQuiet}, kAcknowledged}));
}

// 120 ms for 12 bytes is 10 ms a byte, so each of the 12 drain waits ends after 10 ms; the reply
// due at 125 ms then ends the first-byte wait after 5.
TEST_F(SendWithAckTest, OutputDrainEndsAsSoonAsTheQueueShrinks) {
    port.drainMs = 120;  // 12 bytes, one every 10 ms
    port.replies = {Reply{125, "<ID01>OK\r\n"}};
    EXPECT_TRUE(send());
    EXPECT_EQ(log(), concat({{"discard", kSent, "wait 3000 -> 10 x12", "wait 490 -> 5", "read <ID01>OK\\r\\n", kQuiet},
                             kAcknowledged}));
}

// With CharDelay 20, "AC" at 30 ms comes 15 ms after "<ID01>", but "K\r\n" at 80 ms comes 50 ms
// later, so collecting stops; "<ID01>AC" is already the header with two bytes, enough for an ack.
TEST_F(SendWithAckTest, ReplyArrivingInPiecesIsCollectedUntilACharDelayBringsNothing) {
    useSettings("CharDelay=20\n");
    port.arrive(15, "<ID01>");
    port.arrive(30, "AC");
    port.arrive(80, "K\r\n");
    EXPECT_TRUE(send());
    EXPECT_EQ(log(), concat({{"discard", kSent, "wait 490 -> 15", "read <ID01>", "wait 20 -> 15", "read AC", "wait 20 -> timeout"},
                             kAcknowledged}));
    EXPECT_EQ(port.unread(), "K\r\n");
}

TEST_F(SendWithAckTest, AnAnswerComingAByteAtATimeEndsOneCharDelayAfterItsLastByte) {
    // 9600 baud: a byte about every millisecond, as a real line hands them over.
    const std::string answer = "<ID01>ACK\r\n";
    // Eleven bytes at 5 to 15 ms, one per millisecond, so each 50 ms pause ends after 1 ms.
    for (std::size_t i = 0; i < answer.size(); ++i) port.arrive(static_cast<int>(5 + i), answer.substr(i, 1));
    EXPECT_TRUE(send());
    Log expected{"discard", kSent, "wait 490 -> 5"};
    for (std::size_t i = 0; i < answer.size(); ++i) {
        const char c = answer[i];
        expected.push_back("read " + (c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c)));
        if (i + 1 < answer.size()) expected.push_back("wait 50 -> 1");
    }
    EXPECT_EQ(log(), concat({expected, {kQuiet}, kAcknowledged}));
}

// Expected transmissions for a Repeat value, and the status sequence; an empty sequence is not
// checked.
struct RepeatCase {
    const char* repeat;
    int transmissions;
    Log statuses;
};

class RepeatTest : public SendWithAckTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatTest, SilentDeviceGetsRepeatPlusOneTransmissionsWithRepeatShownBetween) {
    useSettings(std::string("Repeat=") + GetParam().repeat + "\n");
    EXPECT_FALSE(send());
    EXPECT_EQ(static_cast<int>(port.transmissions.size()), GetParam().transmissions);
    if (!GetParam().statuses.empty()) {
        EXPECT_EQ(events.only("status"), GetParam().statuses);
    }
}

// Only the low eight bits count: 256 gives no retry and 257 one; the huge value gives 256
// transmissions, the most an eight-bit count allows.
INSTANTIATE_TEST_SUITE_P(
    EightBitCounter, RepeatTest,
    ::testing::Values(
        RepeatCase{"0", 1, {"status Timeout", "status "}},
        RepeatCase{"2", 3,
                   {"status Timeout", "status Repeat", "status Timeout", "status Repeat", "status Timeout", "status "}},
        RepeatCase{"256", 1, {"status Timeout", "status "}},
        RepeatCase{"257", 2, {"status Timeout", "status Repeat", "status Timeout", "status "}},
        // Negative counts as none (its low byte would have meant 255 retries).
        RepeatCase{"-1", 1, {"status Timeout", "status "}},
        RepeatCase{"99999999999999", 256, {}}));

// A retry repeats the discard, the write and the full reply wait, not just the wait.
TEST_F(SendWithAckTest, RetryRepeatsTheWholeAttempt) {
    useSettings("Repeat=1\n");
    EXPECT_FALSE(send());
    const Log attempt = concat({{"discard", kSent}, kSilentWait});
    EXPECT_EQ(log(), concat({attempt, unanswered("Repeat"), attempt, unanswered("")}));
}

struct DelayCase {
    const char* delay;
    Log firstByteWait;
};

class DelayTest : public SendWithAckTest, public ::testing::WithParamInterface<DelayCase> {};

// The wait is Delay in whole 10 ms steps less one step: 35 is 3 steps, less one gives 20 ms;
// anything under 20 gives no wait, and the wait never exceeds 59990 ms.
TEST_P(DelayTest, FirstByteIsAwaitedForDelayLessOne10msStepWithinTheBound) {
    useSettings(std::string("Delay=") + GetParam().delay + "\n");
    EXPECT_FALSE(send());
    EXPECT_EQ(log(), concat({{"discard", kSent}, GetParam().firstByteWait, unanswered("")}));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DelayTest,
    ::testing::Values(DelayCase{"19", {}}, DelayCase{"10", {}}, DelayCase{"0", {}}, DelayCase{"-100", {}},
                      DelayCase{"20", {"wait 10 -> timeout"}}, DelayCase{"29", {"wait 10 -> timeout"}},
                      DelayCase{"35", {"wait 20 -> timeout"}}, DelayCase{"60000", {"wait 59990 -> timeout"}},
                      // Beyond the bound: a minute, not the 16-bit step count that wrapped to no wait at all.
                      DelayCase{"655360", {"wait 59990 -> timeout"}},
                      DelayCase{"99999999999999", {"wait 59990 -> timeout"}}));

// The reply due at 25 ms ends the 490 ms wait after 25.
TEST_F(SendWithAckTest, FirstByteWaitStopsAsSoonAsAByteIsWaiting) {
    port.replies = {Reply{25, "<ID01>ACK\r\n"}};
    EXPECT_TRUE(send());
    EXPECT_EQ(log(), concat({{"discard", kSent, "wait 490 -> 25", kAck, kQuiet}, kAcknowledged}));
}

// A CharDelay beyond its bound pauses 5000 ms after the last read.
TEST_F(SendWithAckTest, CharDelayBeyondTheBoundPausesFiveSeconds) {
    useSettings("CharDelay=99999999999999\n");
    port.replies = {Reply{0, "<ID01>ACK\r\n"}};
    EXPECT_TRUE(send());
    EXPECT_EQ(log(), concat({{"discard", kSent, kAck, "wait 5000 -> timeout"}, kAcknowledged}));
}

// "<ID01>A" has only one byte after the header, so the first attempt fails; the bytes are kept,
// and the second attempt's "CK\r\n" completes the ack.
TEST_F(SendWithAckTest, AckSplitAcrossAttemptsIsFoundWithTheKeptBytes) {
    useSettings("Repeat=1\n");
    port.replies = {Reply{0, "<ID01>A"}, Reply{0, "CK\r\n"}};
    EXPECT_TRUE(send());
    // Two transmissions, one answer: the other may still come, and is waited for.
    EXPECT_EQ(log(), concat({{"discard", kSent, "read <ID01>A", kQuiet},
                             unanswered("Repeat"),
                             {"discard", kSent, "read CK\\r\\n", kQuiet},
                             kAcknowledged,
                             {"wait 550 -> timeout"}}));
}

TEST_F(SendWithAckTest, GarbageBeforeTheHeaderIsSkipped) {
    port.replies = {Reply{0, "xx<ID01>ACK\r\n"}};
    EXPECT_TRUE(send());
}

// A reply with another device's header never counts, so the attempt ends in Timeout.
TEST_F(SendWithAckTest, ReplyOfAnotherDeviceIsNotAnAck) {
    port.replies = {Reply{0, "<ID02>ACK\r\n"}};
    EXPECT_FALSE(send());
    EXPECT_EQ(events.only("status"), (Log{"status Timeout", "status "}));
}

// The late reply is read and dropped before the next write, as the ack entry before "discard"
// shows.
TEST_F(SendWithAckTest, LateReplyIsDroppedBeforeTheNextMessageGoesOut) {
    // Arrives during the "Timeout" display, after collecting has ended.
    port.replies = {Reply{550, "<ID01>ACK\r\n"}};
    EXPECT_FALSE(send());
    events.entries.clear();
    EXPECT_FALSE(sendMessage("<ID01><Y2008>\r\n"));
    EXPECT_EQ(log(), concat({{kAck, "discard", "write <ID01><Y2008>\\r\\n"}, kSilentWait, unanswered("")}));
}

// Bytes already waiting are read and dropped before the first transmission.
TEST_F(SendWithAckTest, BytesWaitingBeforeTheFirstTransmissionAreNeverItsAck) {
    port.arrive(0, "<ID01>ACK\r\n");
    EXPECT_FALSE(send());
    EXPECT_EQ(log(), concat({{kAck, "discard", kSent}, kSilentWait, unanswered("")}));
}

TEST_F(SendWithAckTest, AnswersOwedToEarlierAttemptsAreAwaitedAndDropped) {
    // The device answers every transmission 600 ms late, after the 490 ms
    // wait: the first answer acknowledges the second attempt, and the answer
    // to that attempt must not acknowledge the next message, which the device ignores.
    useSettings("Repeat=1\n");
    // Trace: write 1 at 0 ms, 490 ms wait and 100 ms sleep; write 2 at 590, whose wait gets the
    // reply due at 600 (-> 10); quiet and ACK sleep end at 750, and the second answer, due at
    // 1190, comes 440 ms into the 990 ms wait.
    port.replies = {Reply{600, "<ID01>ACK\r\n"}, Reply{600, "<ID01>ACK\r\n"}};
    EXPECT_TRUE(send());
    EXPECT_EQ(log(), concat({{"discard", kSent}, kSilentWait, unanswered("Repeat"),
                             {"discard", kSent, "wait 490 -> 10", kAck, kQuiet},
                             kAcknowledged,
                             // Due 590 ms (the attempts' span) after the first, given Delay on top.
                             {"wait 990 -> 440", kAck, kQuiet}}));
    events.entries.clear();
    EXPECT_FALSE(sendMessage("<ID01><Y2008>\r\n"));
    // Two transmissions per message with Repeat=1 make four only if the dropped answer did not
    // acknowledge the new message.
    EXPECT_EQ(port.transmissions.size(), 4u);
}

TEST_F(SendWithAckTest, OwedAnswerThatNeverComesIsAwaitedUntilItsTime) {
    useSettings("Repeat=1\n");
    // No reply to the first attempt, so the wait for its answer runs the full 990 ms and times
    // out.
    port.replies = {std::nullopt, Reply{0, "<ID01>ACK\r\n"}};
    EXPECT_TRUE(send());
    EXPECT_EQ(log(), concat({{"discard", kSent}, kSilentWait, unanswered("Repeat"),
                             {"discard", kSent, kAck, kQuiet},
                             kAcknowledged,
                             {"wait 990 -> timeout"}}));
}

TEST_F(SendWithAckTest, AnswersReadWithTheAckAreNotAwaitedAgain) {
    useSettings("Repeat=1\n");
    // The first attempt's late answer and the second's arrive together and are read at once, so no
    // answer is owed afterwards.
    port.replies = {Reply{550, "<ID01>ACK\r\n"}, Reply{0, "<ID01>ACK\r\n"}};
    EXPECT_TRUE(send());
    EXPECT_EQ(log(), concat({{"discard", kSent}, kSilentWait, unanswered("Repeat"),
                             {"discard", kSent, "read <ID01>ACK\\r\\n<ID01>ACK\\r\\n", kQuiet},
                             kAcknowledged}));
}

TEST_F(SendWithAckTest, AnotherDevicesAnswerDoesNotSettleWhatIsOwed) {
    // Only answers with this message's header count: ours to the first
    // attempt may still come.
    useSettings("Repeat=2\n");
    // The ID02 reply settles nothing: after the second attempt is acknowledged, the first
    // attempt's answer is still awaited.
    port.replies = {Reply{0, "<ID02>ACK\r\n"}, Reply{0, "<ID01>ACK\r\n"}};
    EXPECT_TRUE(send());
    EXPECT_EQ(log(), concat({{"discard", kSent, "read <ID02>ACK\\r\\n", kQuiet},
                             unanswered("Repeat"),
                             {"discard", kSent, kAck, kQuiet},
                             kAcknowledged,
                             {"wait 550 -> timeout"}}));
}

// Without waiting for an ack, nothing is read: the stale bytes and the reply stay in the port.
TEST_F(SendWithAckTest, WithoutWaitingItReportsFinishedAndReadsNothing) {
    port.arrive(0, "stale");
    port.drainMs = 60;
    port.replies = {Reply{0, "<ID01>ACK\r\n"}};
    EXPECT_TRUE(send(false));
    EXPECT_EQ(log(), (Log{"discard", kSent, "wait 3000 -> 5 x12", "status Finished", "repaint", "sleep 100", "status ",
                          "repaint"}));
    EXPECT_EQ(port.unread(), "stale<ID01>ACK\r\n");
}

TEST_F(SendWithAckTest, WithoutWaitingRetriesAreNeverUsed) {
    useSettings("Repeat=3\n");
    EXPECT_TRUE(send(false));
    EXPECT_EQ(port.transmissions.size(), 1u);
}

// A byte each millisecond ends every 50 ms pause after 1 ms, so collecting stops at the time bound
// with kMaxCollectMs pauses.
TEST_F(SendWithAckTest, ChatteringDeviceIsCutOffAfterTheCollectBound) {
    port.chatterPerMs = 1;
    EXPECT_FALSE(send());
    // A byte every millisecond ends each pause at once; reading stops at the time bound.
    const Log pauses = events.only("wait 50");
    EXPECT_EQ(static_cast<int>(pauses.size()), kMaxCollectMs);
    EXPECT_EQ(std::count(pauses.begin(), pauses.end(), "wait 50 -> 1"), kMaxCollectMs);
    EXPECT_EQ(events.only("status"), (Log{"status Timeout", "status "}));
}

// Each read takes 100 bytes, so reading stops after kMaxReplyBytes rounded up to whole hundreds.
TEST_F(SendWithAckTest, FastChatterIsCutOffAfterTheByteBound) {
    port.chatterPerMs = 100;  // 5000 bytes per CharDelay
    EXPECT_FALSE(send());
    // 100 bytes a read: reading stops once the byte bound is reached.
    EXPECT_EQ(events.only("read").size(), (kMaxReplyBytes + 99) / 100);
    EXPECT_FALSE(port.unread().empty());  // the rest waits in the port
}

TEST_F(SendWithAckTest, AckAmidChatterWithinTheBoundIsFound) {
    port.chatterPerMs = 1;
    port.replies = {Reply{300, "<ID01>ACK\r\n"}};
    EXPECT_TRUE(send());
}

TEST_F(SendWithAckTest, NegativeDelaysCountAsZero) {
    useSettings("Delay=-100\nCharDelay=-5\n");
    port.replies = {Reply{0, "<ID01>ACK\r\n"}};
    EXPECT_TRUE(send());
    // A negative CharDelay gives a zero sleep; a negative Delay gives no first-byte wait.
    EXPECT_EQ(log(), concat({{"discard", kSent, "read <ID01>ACK\\r\\n", "sleep 0"}, kAcknowledged}));
}

TEST_F(SendWithAckTest, SlowButMovingOutputIsWaitedFor) {
    port.drainMs = 12 * 400;  // one byte every 400 ms
    EXPECT_TRUE(send(false));
    // Each byte leaves within the 3000 ms bound, so all 12 drain waits end early instead of
    // failing.
    EXPECT_EQ(events.only("wait 3000 -> 400"), Log(12, "wait 3000 -> 400"));
}

TEST_F(SendWithAckTest, OutputThatNeverDrainsIsAPortError) {
    // After five bytes the output queue stops shrinking; one 3000 ms wait times out and the clock
    // stands at kMaxDrainStallMs.
    port.drainStallAfter = 5;
    comm.SetCommPort(3);
    try {
        send();
        FAIL() << "no error";
    } catch (const PortError& error) {
        // Port 3 is named /dev/ttyS2 in the error.
        EXPECT_EQ(error.device(), "/dev/ttyS2");
        EXPECT_EQ(error.reason(), "output did not drain");
    }
    EXPECT_EQ(events.only("wait"), Log{"wait 3000 -> timeout"});
    EXPECT_EQ(waiter.now, kMaxDrainStallMs);
}

TEST_F(SendWithAckTest, PortFailureWhileWaitingEndsTheCall) {
    port.failure = "the device has gone (unplugged?)";
    EXPECT_THROW(send(), PortError);
    // The error escapes before any status is shown.
    EXPECT_TRUE(events.only("status").empty());
}

TEST_F(SendWithAckTest, ClosedPortIsAPortError) {
    // Called directly, bypassing sendMessage, which would open the port.
    EXPECT_THROW(SendWithAck(comm, waiter, progress, LinkTiming::read(profile), kMessage, true), PortError);
}

TEST_F(SendWithAckTest, CancelBeforeTheCallSendsNothing) {
    waiter.requestCancel();
    EXPECT_FALSE(send());
    EXPECT_TRUE(port.transmissions.empty());
    EXPECT_TRUE(events.only("status").empty());
}

// A cancel at 100 ms ends the 490 ms wait with no Timeout status and no retry, though Repeat is 3.
TEST_F(SendWithAckTest, CancelDuringTheReplyWaitEndsWithoutTimeoutOrRetry) {
    useSettings("Repeat=3\n");
    waiter.cancelAt = 100;
    EXPECT_FALSE(send());
    EXPECT_EQ(log(), (Log{"discard", kSent, "wait 490 -> cancelled"}));
    EXPECT_EQ(waiter.now, 100);
}

// The cancel at 30 ms does not cut the drain: all 12 bytes leave, and the cancel is seen in the
// reply wait.
TEST_F(SendWithAckTest, CancelDuringTheDrainLetsTheMessageLeaveWhole) {
    port.drainMs = 120;
    waiter.cancelAt = 30;
    EXPECT_FALSE(send());
    EXPECT_EQ(log(), (Log{"discard", kSent, "wait 3000 -> 10 x12", "wait 490 -> cancelled"}));
    EXPECT_EQ(port.bytesToWrite(), 0u);
}

// The scripted port with input on its way, as a network server holds it.
class PurgingPort final : public SerialPort {
public:
    // Forwards everything to the scripted port except the input purge.
    PurgingPort(test::ScriptedPort& inner, test::EventLog& log) : m_inner(inner), m_log(log) {}
    void open(const std::string& device, const LineSettings& line) override { m_inner.open(device, line); }
    void close() override { m_inner.close(); }
    bool isOpen() const override { return m_inner.isOpen(); }
    void discardOutput() override { m_inner.discardOutput(); }
    // Only logs "purge", so bytes in the port stay and the log shows when a purge happens.
    void discardInput() override { m_log.add("purge"); }
    void writeAll(std::string_view bytes) override { m_inner.writeAll(bytes); }
    std::size_t bytesToWrite() override { return m_inner.bytesToWrite(); }
    std::size_t bytesAvailable() override { return m_inner.bytesAvailable(); }
    std::string readAll() override { return m_inner.readAll(); }

private:
    test::ScriptedPort& m_inner;
    test::EventLog& m_log;
};

TEST_F(SendWithAckTest, InputOnItsWayIsPurgedBeforeTheFirstTransmissionOnly) {
    // A retry must not lose a late acknowledgement of the attempt before it;
    // a message sent without waiting has no answer to keep apart.
    useSettings("Repeat=2\n");
    // The wrapper is given its own CMSComm and opened here, since the fixture's comm uses the
    // plain port.
    PurgingPort purging(port, events);
    CMSComm network(purging, profile);
    network.SetPortOpen(true);
    port.arrive(0, "<ID01>ACK\r\n");  // an earlier message's answer
    EXPECT_FALSE(SendWithAck(network, waiter, progress, LinkTiming::read(profile), kMessage, true));
    EXPECT_EQ(events.only("purge").size(), 1u);
    // The earlier answer is read and dropped first, then the input is purged once, though three
    // transmissions follow.
    EXPECT_EQ(events.entries[0], "read <ID01>ACK\\r\\n");
    EXPECT_EQ(events.entries[1], "purge");
    EXPECT_EQ(port.transmissions.size(), 3u);

    // Sending without waiting adds no purge.
    EXPECT_TRUE(SendWithAck(network, waiter, progress, LinkTiming::read(profile), kMessage, false));
    EXPECT_EQ(events.only("purge").size(), 1u);
}

TEST_F(SendWithAckTest, CancelWhileOwedAnswersAreAwaitedKeepsTheAck) {
    useSettings("Repeat=1\n");
    port.replies = {std::nullopt, Reply{0, "<ID01>ACK\r\n"}};
    // The cancel at 800 ms comes during the 990 ms wait for the owed answer; the ack already found
    // still makes the call succeed.
    waiter.cancelAt = 800;
    EXPECT_TRUE(send());
    EXPECT_EQ(events.entries.back(), "wait 990 -> cancelled");
    EXPECT_EQ(waiter.now, 800);
}

// `left` is what findAck leaves in the reply buffer.
struct FindCase {
    const char* reply;
    bool found;
    const char* left;
};

class FindAckTest : public ::testing::TestWithParam<FindCase> {};

// The header must have two bytes after it; bytes before it are dropped. With no header, the last 7
// bytes stay: "<ID02>ACK\r\n" keeps "2>ACK\r\n". An incomplete header match stays whole, as in
// "noise<ID01>A" -> "<ID01>A".
TEST_P(FindAckTest, SearchesForTheHeaderWithTwoBytesAfter) {
    std::string reply = GetParam().reply;
    EXPECT_EQ(findAck(reply, "<ID01>"), GetParam().found);
    EXPECT_EQ(reply, GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, FindAckTest,
    ::testing::Values(FindCase{"<ID01>ACK\r\n", true, "<ID01>ACK\r\n"}, FindCase{"xx<ID01>AC", true, "<ID01>AC"},
                      FindCase{"<ID01>A", false, "<ID01>A"}, FindCase{"", false, ""},
                      FindCase{"<ID02>ACK\r\n", false, "2>ACK\r\n"},
                      FindCase{"abcdefghijk<ID0", false, "ijk<ID0"},
                      FindCase{"noise<ID01>A", false, "<ID01>A"}));

}  // namespace
}  // namespace quorlane
