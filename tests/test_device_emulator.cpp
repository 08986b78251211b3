/*
 * Tests a serial-clock emulator from its pure logic out to a live pseudo-terminal. Tables drive
 * DeviceLogic, which splits incoming bytes into messages and answers them, and decodeMessage and
 * lineDifferences, which describe messages and port settings in words. LineMemory tests follow
 * what each clock on a line keeps from each message. PortSide opens the far end of a PtyDevice the
 * way a program opens a serial port, so the PtyDevice tests exercise real reads, writes, hang-ups
 * and termios settings. The LineTiming tests check how long each byte is modelled to take to cross
 * the line at a given speed.
 */
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "case_name.h"
#include "device_emulator.h"
#include "line_check.h"

namespace quorlane {
namespace {

// One table row: the chunks are fed in order, each complete message the logic returns adds one
// reply, with an empty string meaning no answer, and closesAtEnd is compared with shouldClose once
// every chunk is in.
struct LogicCase {
    const char* name;
    EmulatorOptions options;
    std::vector<std::string> chunks;   // bytes as they arrive
    std::vector<std::string> replies;  // one per complete message, in order
    bool closesAtEnd = false;
};

// Starts from default options and lets a row change only what it needs; the row lambdas capture
// nothing, so they convert to this plain function pointer.
EmulatorOptions with(void (*set)(EmulatorOptions&))
{
    EmulatorOptions o;
    set(o);
    return o;
}

class DeviceLogicTable : public ::testing::TestWithParam<LogicCase> {};

// Replies build up across chunks, so a message split over several chunks gives one reply, in the
// order the messages completed; a tail with no line end adds nothing.
TEST_P(DeviceLogicTable, RepliesAndHangsUpAsConfigured)
{
    const LogicCase& c = GetParam();
    // A fresh DeviceLogic for each row, so no buffered bytes or message counts carry over from one
    // case to the next.
    DeviceLogic logic(c.options);
    std::vector<std::string> replies;
    for (const std::string& chunk : c.chunks)
        for (const std::string& message : logic.feed(chunk))
            replies.push_back(logic.replyTo(message));
    EXPECT_EQ(replies, c.replies);
    EXPECT_EQ(logic.shouldClose(), c.closesAtEnd);
}

// Only CR LF ends a message: in LoneLineFeedDoesNotEndMessage both chunks give a single reply
// under the first header. With ignore {1, 3}, repeated text counts as one message: the two
// identical Z* lines are message 1 and both go unanswered, H1 is message 2 and gets an ACK, and
// the next Z* is message 3 and is ignored. With drop 2, the first two messages go unanswered and
// the third gets an ACK.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceLogicTable,
    ::testing::Values(
        LogicCase{"EchoesHeaderAndAck", {}, {"<ID01><Z*>\r\n"}, {"<ID01>ACK\r\n"}},
        LogicCase{"CityYearAcknowledged", {},
                  {"<ID01><Z01>07,+,0100,*, ,0100,03250100,10280100\r\n"}, {"<ID01>ACK\r\n"}},
        LogicCase{"TimeSetNeverAnswered", {}, {"<T0703143235959>\r\n"}, {""}},
        LogicCase{"NoiseWithoutHeaderNotAnswered", {}, {"hello\r\n"}, {""}},
        LogicCase{"IdFilterAnswersOwnNumberOnly", with([](EmulatorOptions& o) { o.ids = {7}; }),
                  {"<ID01><H2>\r\n<ID07><H2>\r\n<ID:7><H2>\r\n"}, {"", "<ID07>ACK\r\n", ""}},
        LogicCase{"EveryHeaderAnsweredWithoutFilter", {}, {"<ID:7><H2>\r\n"}, {"<ID:7>ACK\r\n"}},
        LogicCase{"SeveralClocksAnswerEachTheirOwnNumber", with([](EmulatorOptions& o) { o.ids = {1, 2, 5}; }),
                  {"<ID01><Z*>\r\n<ID02><H1>\r\n<ID05><Z*>\r\n<ID07><Z*>\r\n<ID:7><H2>\r\n<T0703143235959>\r\n"},
                  {"<ID01>ACK\r\n", "<ID02>ACK\r\n", "<ID05>ACK\r\n", "", "", ""}},
        LogicCase{"DropIgnoresFirstMessages", with([](EmulatorOptions& o) { o.drop = 2; }),
                  {"<ID01><Z*>\r\n<ID01><Z*>\r\n<ID01><Z*>\r\n"}, {"", "", "<ID01>ACK\r\n"}},
        LogicCase{"SilentNeverAnswers", with([](EmulatorOptions& o) { o.silent = true; }),
                  {"<ID01><Z*>\r\n"}, {""}},
        LogicCase{"GarbageBeforeAck", with([](EmulatorOptions& o) { o.garbage = true; }),
                  {"<ID02><Z*>\r\n"}, {"xx?#<ID02>ACK\r\n"}},
        LogicCase{"CloseAfterAnswersThenHangsUp", with([](EmulatorOptions& o) { o.closeAfter = 2; }),
                  {"<ID01><Z*>\r\n<ID01><Z*>\r\n<ID01><Z*>\r\n"}, {"<ID01>ACK\r\n", "<ID01>ACK\r\n", ""}, true},
        LogicCase{"CloseAfterNotYetReached", with([](EmulatorOptions& o) { o.closeAfter = 2; }),
                  {"<ID01><Z*>\r\n"}, {"<ID01>ACK\r\n"}, false},
        LogicCase{"MessageSplitAcrossReads", {}, {"<ID0", "3><Z", "*>\r", "\n<ID04><H1>", "\r\n"},
                  {"<ID03>ACK\r\n", "<ID04>ACK\r\n"}},
        LogicCase{"LoneLineFeedDoesNotEndMessage", {}, {"<ID01><Z*>\n", "<ID02><Z*>\r\n"}, {"<ID01>ACK\r\n"}},
        LogicCase{"UnfinishedMessageWaits", {}, {"<ID01><Z*>"}, {}},
        LogicCase{"IgnoreTakesEveryAttemptOfTheNthMessage", with([](EmulatorOptions& o) { o.ignore = {2}; }),
                  {"<ID01><Z*>\r\n<ID01><Z01>07\r\n<ID01><Z01>07\r\n<ID01><Z01>08\r\n"},
                  {"<ID01>ACK\r\n", "", "", "<ID01>ACK\r\n"}},
        LogicCase{"IgnoreCountsRepetitionsOnce", with([](EmulatorOptions& o) { o.ignore = {1, 3}; }),
                  {"<ID01><Z*>\r\n<ID01><Z*>\r\n<ID01><H1>\r\n<ID01><Z*>\r\n"},
                  {"", "", "<ID01>ACK\r\n", ""}}),
    test::caseName);

// A closeAfter of zero wants the hang-up before any message arrives, while default options never
// ask for one.
TEST(DeviceLogic, CloseAfterZeroHangsUpAtOnce)
{
    EmulatorOptions o;
    o.closeAfter = 0;
    EXPECT_TRUE(DeviceLogic(o).shouldClose());
    EXPECT_FALSE(DeviceLogic({}).shouldClose());
}

// Clocks 01, 02 and 05 on one line: what each message does to which memory.
TEST(LineMemory, EachClockKeepsItsOwnMessagesAndAllTakeTheTime)
{
    // Kept in one string so the same city year can be sent twice and the repetition checked
    // against the first.
    const std::string year07 = "07,+,0100,*, ,0100,03250100,10280100";
    // Each message is paired with the description take should return, and an empty description
    // means take records nothing, as for a truncated city year or plain noise.
    const std::pair<std::string, std::string> steps[] = {
        {"<ID02><Z*>", "device 02 cleared its memory"},
        {"<ID02><Z01>" + year07, "device 02 holds 1 slot, 1 city year"},
        {"<ID02><Z01>08,+,0100,*, ,0100,03300100,10260100", "device 02 holds 1 slot, 2 city years"},
        {"<ID02><Z01>" + year07, "device 02 holds 1 slot, 2 city years"},  // a repetition replaces its year
        {"<ID05><Z03>" + year07, "device 05 holds 1 slot, 1 city year"},
        {"<ID02><Z03>" + year07, "device 02 holds 2 slots, 3 city years"},
        {"<ID01><H2>", "device 01 shows the 24 hour format"},
        {"<ID01><H0>", "device 01 keeps its format"},
        {"<ID07><Z*>", "no clock on this line is device 07: ignored"},
        {"<ID07><Z01>" + year07, "no clock on this line is device 07: ignored"},
        {"<T0703143235959>", "devices 01, 02 and 05 set the time"},
        {"<ID01><Z01>07", ""},
        {"hello", ""},
    };
    // The numbers are given out of order; ids() later returns them sorted.
    LineMemory line({5, 1, 2});
    for (const auto& [message, taken] : steps)
        EXPECT_EQ(line.take(message), taken) << message;

    EXPECT_EQ(line.ids(), (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(line.clock(7), nullptr);
    const ClockMemory& two = *line.clock(2);
    EXPECT_EQ(two.clears, 1);
    // City years are kept by slot and then by year, so sending year 07 again to slot 1 replaces it
    // and slot 1 still holds two years, 07 and 08.
    EXPECT_EQ(two.cityYears.at(1).at(7), year07);
    EXPECT_EQ(two.cityYears.at(1).size(), 2u);
    // Clock 2 never got an H message, so its format stays 0; clock 1 took H2, and the H0 after it
    // left that in place.
    EXPECT_EQ(two.format, 0);
    EXPECT_EQ(line.clock(1)->format, 2);
    EXPECT_EQ(line.clock(1)->cityYearCount(), 0);
    for (int id : {1, 2, 5})
        EXPECT_EQ(line.clock(id)->timeSet, "<T0703143235959>") << id;

    // A second clear raises the count to 2 and empties clock 2, while clock 5's single city year
    // is untouched.
    EXPECT_EQ(line.take("<ID02><Z*>"), "device 02 cleared its memory");
    EXPECT_EQ(line.clock(2)->cityYearCount(), 0);
    EXPECT_EQ(line.clock(2)->clears, 2);
    EXPECT_EQ(line.clock(5)->cityYearCount(), 1);  // another clock's clear leaves it be
}

// With no numbers given, the line starts with no clocks: a time set reaches every clock yet adds
// none, and each numbered message adds its clock, so ids() is {7, 42}. deviceNumbers pads each
// number to two digits and joins two numbers with "and".
TEST(LineMemory, WithoutNumbersEveryNumberIsAClock)
{
    LineMemory line;
    EXPECT_EQ(line.take("<T0703143235959>"), "every clock on the line set its time");
    EXPECT_TRUE(line.ids().empty());
    EXPECT_EQ(line.take("<ID42><H1>"), "device 42 shows the 12 hour format");
    EXPECT_EQ(line.take("<ID07><Z*>"), "device 07 cleared its memory");
    EXPECT_EQ(line.ids(), (std::vector<int>{7, 42}));
    EXPECT_EQ(deviceNumbers({7}), "07");
    EXPECT_EQ(deviceNumbers({1, 2}), "01 and 02");
}

// What the fault options keep from a clock also stays out of its memory; a
// silent clock takes what it never answers.
TEST(DeviceLogic, ClocksTakeWhatReachesThem)
{
    // drop 1 keeps the first message (H1) from the clock and ignore {3} keeps the third (Z*), so
    // only H2 arrives: format 2, no clears, and lastTaken is empty because the last message never
    // got through.
    EmulatorOptions o;
    o.ids = {1};
    o.drop = 1;
    o.ignore = {3};
    DeviceLogic logic(o);
    for (const char* message : {"<ID01><H1>", "<ID01><H2>", "<ID01><Z*>"}) logic.replyTo(message);
    EXPECT_EQ(logic.memory().clock(1)->format, 2);
    EXPECT_EQ(logic.memory().clock(1)->clears, 0);
    EXPECT_EQ(logic.lastTaken(), "");

    // Silence only withholds the reply; the message is still taken into memory and described.
    EmulatorOptions quiet;
    quiet.silent = true;
    DeviceLogic silent(quiet);
    EXPECT_EQ(silent.replyTo("<ID03><H1>"), "");
    EXPECT_EQ(silent.lastTaken(), "device 03 shows the 12 hour format");
}

struct DecodeCase {
    std::string message;
    std::string words;
};

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

// Each row gives a raw message without its line end and the exact words decodeMessage should
// produce.
TEST_P(DecodeTable, DescribesMessageInPlainWords)
{
    EXPECT_EQ(decodeMessage(GetParam().message), GetParam().words);
}

// A time set carries two digits each for year, month and day, one more digit, then hhmmss. A '*'
// in the fifth city-year field gives DST over the turn of the year. A month out of range, such as
// 13, is shown as "month 13" instead of being rejected. A city year cut short is unrecognised, and
// control bytes in an unrecognised message are shown escaped.
INSTANTIATE_TEST_SUITE_P(
    Examples, DecodeTable,
    ::testing::Values(
        DecodeCase{"<ID01><Z*>", "clear memory (device 01)"},
        DecodeCase{"<ID01><Z01>07,+,0100,*, ,0100,03250100,10280100",
                   "city year (device 01): slot 01, year 07, offset +01:00, DST applied, DST within the year, "
                   "advance 01:00, start Mar 25 01:00, end Oct 28 01:00 standard time"},
        DecodeCase{"<ID01><Z02>07,+,1000,*,*,0100,10280200,03250200",
                   "city year (device 01): slot 02, year 07, offset +10:00, DST applied, DST over the turn of the "
                   "year, advance 01:00, start Oct 28 02:00, end Mar 25 02:00 standard time"},
        DecodeCase{"<ID01><Z03>07,-,0500, , ,0000,01010000,01010000",
                   "city year (device 01): slot 03, year 07, offset -05:00, no DST, DST within the year, "
                   "advance 00:00, start Jan 01 00:00, end Jan 01 00:00 standard time"},
        DecodeCase{"<ID01><Z01>07,+,0100,*, ,0100,13250100,10280100",
                   "city year (device 01): slot 01, year 07, offset +01:00, DST applied, DST within the year, "
                   "advance 01:00, start month 13 25 01:00, end Oct 28 01:00 standard time"},
        DecodeCase{"<T0703143235959>", "time set: Wed 14 Mar 2007, 23:59:59 UTC"},
        DecodeCase{"<T1101020000005>", "time set: Sun 02 Jan 2011, 00:00:05 UTC"},
        DecodeCase{"<ID01><H1>", "display format (device 01): 12 hour"},
        DecodeCase{"<ID07><H2>", "display format (device 07): 24 hour"},
        DecodeCase{"<ID01><H0>", "display format (device 01): unknown format '0'"},
        DecodeCase{"<ID01><Z01>07,+,0100", "unrecognised message: <ID01><Z01>07,+,0100"},
        DecodeCase{"", "unrecognised message: "},
        DecodeCase{"\x1b<T\r", "unrecognised message: \\x1b<T\\r"}));

struct LineCase {
    const char* name;
    LineState state;
    std::vector<std::string> differences;
};

class LineTable : public ::testing::TestWithParam<LineCase> {};

// Each state is compared with the 9600 baud the line was asked for, and every setting that differs
// gets one entry.
TEST_P(LineTable, NamesEverySettingThatDiffersFrom9600N81)
{
    EXPECT_EQ(lineDifferences(GetParam().state, 9600), GetParam().differences);
}

// An input speed of 0 follows the output speed, as termios defines it, so it is no difference.
// Setting the last flag alone gives the XON/XOFF entry, and in Everything, with both of the last
// two flags set, that entry still appears only once.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineTable,
    ::testing::Values(
        LineCase{"AsAsked", LineState{9600, 9600}, {}},
        LineCase{"InputSpeedFollowsOutput", LineState{9600, 0}, {}},
        LineCase{"WrongSpeed", LineState{19200, 19200}, {"speed 19200 baud, expected 9600"}},
        LineCase{"WrongInputSpeed", LineState{9600, 4800}, {"input speed 4800 baud, expected 9600"}},
        LineCase{"TwoStopBits", LineState{9600, 9600, true}, {"2 stop bits, expected 1"}},
        LineCase{"HardwareHandshake", LineState{9600, 9600, false, true},
                 {"hardware handshaking (RTS/CTS) on, expected none"}},
        LineCase{"XonXoffEitherWay", LineState{9600, 9600, false, false, false, true},
                 {"software handshaking (XON/XOFF) on, expected none"}},
        LineCase{"Everything", LineState{38400, 38400, true, true, true, true},
                 {"speed 38400 baud, expected 9600", "2 stop bits, expected 1",
                  "hardware handshaking (RTS/CTS) on, expected none",
                  "software handshaking (XON/XOFF) on, expected none"}}),
    test::caseName);

// CR and LF print as \r and \n, other control bytes and high bytes as \xNN, and a backslash is
// doubled; the string is built with an explicit length so the NUL byte stays in it.
TEST(EscapeBytes, ShowsLineEndAndControlBytes)
{
    EXPECT_EQ(escapeBytes("<ID01><Z*>\r\n"), "<ID01><Z*>\\r\\n");
    EXPECT_EQ(escapeBytes(std::string("a\0\\\xff", 4)), "a\\x00\\\\\\xff");
}

// The other side of the line, opened the way any program opens a serial port:
// raw, at `speed`, with the handshaking `flags` asked for.
class PortSide {
public:
    // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal. If open
    // fails, m_fd stays negative and no settings are applied, which isOpen reports. cfmakeraw
    // turns off line editing, echo and CR/LF translation, so bytes cross unchanged; the caller's
    // flags are ORed in after it, so they survive.
    explicit PortSide(const std::string& path, speed_t speed = B9600, tcflag_t cflags = 0, tcflag_t iflags = 0)
        : m_fd(::open(path.c_str(), O_RDWR | O_NOCTTY))
    {
        if (m_fd < 0)
            return;
        termios tio{};
        ::tcgetattr(m_fd, &tio);
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, speed);
        tio.c_cflag |= cflags;
        tio.c_iflag |= iflags;
        ::tcsetattr(m_fd, TCSANOW, &tio);
    }
    // Whether a byte is waiting right now.
    bool anythingWaiting() const
    {
        // A zero timeout makes poll answer at once instead of waiting.
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
    }
    ~PortSide()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    // Changes only the speed, keeping the raw mode from the constructor; flags are ORed in, so
    // ones already set stay on.
    void setSpeed(speed_t speed, tcflag_t extraFlags = 0)
    {
        termios tio{};
        ::tcgetattr(m_fd, &tio);
        ::cfsetspeed(&tio, speed);
        tio.c_cflag |= extraFlags;
        ::tcsetattr(m_fd, TCSANOW, &tio);
    }
    // True only when the whole string went out in one write.
    bool send(const std::string& bytes) { return ::write(m_fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()); }
    // Reads until `ending` arrives, the line hangs up, or a generous bound passes.
    std::string readUntil(const std::string& ending)
    {
        std::string got;
        // The deadline is rechecked after each 50 ms poll, so a device that never sends the ending
        // gives back whatever arrived within about five seconds.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (got.find(ending) == std::string::npos && std::chrono::steady_clock::now() < giveUp) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            // When poll reports the port readable but read returns nothing or fails, the device
            // side has gone away, so this is recorded as a hang-up.
            if (n <= 0) {
                m_hungUp = true;
                break;
            }
            got.append(buffer, std::size_t(n));
        }
        return got;
    }
    // What is waiting, after up to 50 ms for something to come.
    std::string readSome()
    {
        pollfd p{m_fd, POLLIN, 0};
        // Returns at most one read of up to 256 bytes, or an empty string if nothing came within
        // 50 ms or the read failed.
        if (::poll(&p, 1, 50) <= 0)
            return {};
        char buffer[256];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
    }
    bool hungUp() const { return m_hungUp; }

private:
    int m_fd;
    bool m_hungUp = false;
};

TEST(PtyDevice, AcknowledgesOverThePseudoTerminal)
{
    PtyDevice device;
    PortSide port(device.path());
    ASSERT_TRUE(port.isOpen());
    ASSERT_TRUE(port.send("<ID01><Z*>\r\n"));
    EXPECT_EQ(port.readUntil("\r\n"), "<ID01>ACK\r\n");
    // The device records each message without its CR LF.
    EXPECT_EQ(device.messages(), std::vector<std::string>{"<ID01><Z*>"});
}

TEST(PtyDevice, SeveralClocksOnTheLineEachHoldTheirOwn)
{
    PtyDevice device(EmulatorOptions{.ids = {1, 2, 5}});
    PortSide port(device.path());
    ASSERT_TRUE(port.isOpen());
    // No clock on this line is 07, so the first reply to arrive is 02's ACK.
    ASSERT_TRUE(port.send("<ID07><Z*>\r\n<ID02><H2>\r\n"));
    EXPECT_EQ(port.readUntil("\r\n"), "<ID02>ACK\r\n");
    // The time set is never answered, so the next ACK to arrive is 05's.
    ASSERT_TRUE(port.send("<T0703143235959>\r\n<ID05><H1>\r\n"));
    EXPECT_EQ(port.readUntil("\r\n"), "<ID05>ACK\r\n");
    const LineMemory memory = device.memory();
    EXPECT_EQ(memory.ids(), (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(memory.clock(2)->format, 2);
    EXPECT_EQ(memory.clock(5)->format, 1);
    EXPECT_EQ(memory.clock(1)->format, 0);
    for (int id : {1, 2, 5})
        EXPECT_EQ(memory.clock(id)->timeSet, "<T0703143235959>") << id;
}

// The first port closes at the end of the block; the device must still accept a second open and
// answer on it.
TEST(PtyDevice, KeepsServingWhenThePortIsClosedAndReopened)
{
    PtyDevice device;
    {
        PortSide first(device.path());
        ASSERT_TRUE(first.send("<ID01><H1>\r\n"));
        EXPECT_EQ(first.readUntil("\r\n"), "<ID01>ACK\r\n");
    }
    PortSide second(device.path());
    ASSERT_TRUE(second.send("<ID02><H2>\r\n"));
    EXPECT_EQ(second.readUntil("\r\n"), "<ID02>ACK\r\n");
    EXPECT_FALSE(device.closed());
}

// With closeAfter 1, the device answers once and then drops the line. Reading for an ending that
// is never sent runs until the read fails. The handler gets each message joined with its reply.
TEST(PtyDevice, CloseAfterHangsUpLikeAPulledCable)
{
    EmulatorOptions o;
    o.closeAfter = 1;
    std::vector<std::string> seen;
    PtyDevice device(o, [&](const std::string& message, const std::string& reply) { seen.push_back(message + "|" + reply); });
    PortSide port(device.path());
    ASSERT_TRUE(port.send("<ID01><Z*>\r\n"));
    port.readUntil("never arrives");
    EXPECT_TRUE(port.hungUp());
    EXPECT_TRUE(device.closed());
    EXPECT_EQ(seen, std::vector<std::string>{"<ID01><Z*>|<ID01>ACK\r\n"});
}

TEST(PtyDevice, HangUpEndsTheLine)
{
    PtyDevice device;
    PortSide port(device.path());
    ASSERT_TRUE(port.isOpen());
    device.hangUp();
    port.readUntil("never arrives");
    EXPECT_TRUE(port.hungUp());
    EXPECT_TRUE(device.closed());
}

// With chatter on, noise can surround the ACK, so the test only looks for the ACK inside what was
// read.
TEST(PtyDevice, ChatterKeepsTheLineBusyAndStillAcknowledges)
{
    EmulatorOptions o;
    o.chatter = true;
    PtyDevice device(o);
    PortSide port(device.path());
    ASSERT_TRUE(port.send("<ID05><Z*>\r\n"));
    const std::string got = port.readUntil("<ID05>ACK\r\n");
    EXPECT_NE(got.find("<ID05>ACK\r\n"), std::string::npos);
    EXPECT_NE(port.readUntil("~"), "");  // the noise goes on afterwards
}

// With a 1500 ms delay, both messages must be taken in before either answer goes out, which shows
// the wait does not block reading; both ACKs then arrive within readUntil's five-second bound.
TEST(PtyDevice, LateAnswersRunOnTheirOwnTimeAndDoNotHoldBackTheNextMessage)
{
    EmulatorOptions o;
    o.delayMs = 1500;
    PtyDevice device(o);
    PortSide port(device.path());
    ASSERT_TRUE(port.send("<ID01><Z*>\r\n"));
    ASSERT_TRUE(port.send("<ID01><H2>\r\n"));
    // Both are taken in while the first answer is still due.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (device.messages().size() < 2 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(device.messages().size(), 2u);
    // Nothing is waiting yet, because the first answer is still due.
    EXPECT_FALSE(port.anythingWaiting());
    EXPECT_EQ(port.readUntil("<ID01>ACK\r\n<ID01>ACK\r\n"), "<ID01>ACK\r\n<ID01>ACK\r\n");
}

TEST(PtyDevice, ReportsLineSettingsThatDifferFromWhatWasAsked)
{
    std::vector<std::string> told;
    EmulatorOptions o;
    // An empty MessageHandler asks for no per-message callback; the third argument receives each
    // line difference.
    PtyDevice device(o, PtyDevice::MessageHandler{}, [&](const std::string& difference) { told.push_back(difference); });
    // 19200 baud with RTS/CTS, two stop bits and XON/XOFF, against the default 9600: all four
    // differences are expected.
    PortSide port(device.path(), B19200, CRTSCTS | CSTOPB, IXON);
    ASSERT_TRUE(port.send("<ID01><Z*>\r\n<ID01><H1>\r\n"));
    port.readUntil("<ID01>ACK\r\n<ID01>ACK\r\n");
    const std::vector<std::string> expected{"speed 19200 baud, expected 9600", "2 stop bits, expected 1",
                                            "hardware handshaking (RTS/CTS) on, expected none",
                                            "software handshaking (XON/XOFF) on, expected none"};
    EXPECT_EQ(device.lineDifferences(), expected);
    device.hangUp();  // the handler ran on the device's thread
    EXPECT_EQ(told, expected);  // each once, though two messages came
}

// The device is asked for 19200 and the port opens at 19200, so nothing differs.
TEST(PtyDevice, LineAsAskedReportsNothing)
{
    EmulatorOptions o;
    o.baud = 19200;
    PtyDevice device(o);
    PortSide port(device.path(), B19200);
    ASSERT_TRUE(port.send("<ID01><Z*>\r\n"));
    EXPECT_EQ(port.readUntil("\r\n"), "<ID01>ACK\r\n");
    EXPECT_TRUE(device.lineDifferences().empty());
}

TEST(LineTiming, EachByteCrossesAtThePortsSpeedBehindTheOnesBefore)
{
    using namespace std::chrono;
    // A fixed start time, so every expected end is an exact duration from t0.
    const HostTime t0 = system_clock::time_point{} + hours(24 * 365 * 40);
    LineModel line;
    // At 9600 baud and 10 bits a byte, each byte takes 10/9600 s, about 1041666.7 ns, so 18 bytes
    // take 18750 us; endOf counts bytes of the latest take.
    line.take(18, t0, {9600, 10});
    EXPECT_EQ(line.endOf(17) - t0, microseconds(18750));
    EXPECT_EQ(line.endOf(0) - t0, nanoseconds(1041666));
    // Written while the line is still busy: it waits behind the bytes before.
    line.take(12, t0 + milliseconds(5), {9600, 10});
    // The line is busy until 18750 us, so these 12 bytes (12500 us) start then, not at 5 ms.
    EXPECT_EQ(line.endOf(11) - t0, microseconds(18750 + 12500));
    // An idle line starts with the read; a speed not known adds nothing.
    line.take(3, t0 + seconds(1), {0, 10});
    EXPECT_EQ(line.endOf(2), t0 + seconds(1));
    // At 1200 baud and 11 bits a byte, two bytes take 22/1200 s, about 18333333 ns.
    line.take(2, t0 + seconds(2), {1200, 11});
    EXPECT_EQ(line.endOf(1) - (t0 + seconds(2)), nanoseconds(18333333));
}

TEST(LineTiming, TimeSetMessagesNameTheirSecond)
{
    using namespace std::chrono;
    // The moment named by "<T0703154140509>": 15 March 2007, 14:05:09 UTC.
    const sys_seconds named = sys_days{year{2007} / March / 15} + hours(14) + minutes(5) + seconds(9);
    EXPECT_EQ(timeSetSecond("<T0703154140509>"), named);
    EXPECT_EQ(timeSetSecond("<T1101020000005>"), sys_days{year{2011} / January / 2} + seconds(5));
    // Each of these is rejected: not a time set, month 13, one digit short, a non-digit, and hour
    // 24.
    for (const char* other : {"<ID01><Z*>", "<T0713154140509>", "<T070315414050>", "<T07031541405x9>", "<T0703154240509>", ""})
        EXPECT_FALSE(timeSetSecond(other)) << other;

    // describeArrival prints the offset to a tenth of a millisecond, so 3240 us shows as +3.2 ms,
    // and it names the line speed only when it is known.
    const Arrival late{named + microseconds(3240), {9600, 10}};
    EXPECT_EQ(arrivalOffset("<T0703154140509>", late), microseconds(3240));
    EXPECT_EQ(describeArrival("<T0703154140509>", late),
              "arrived +3.2 ms from 14:05:09 UTC, the second it names (line at 9600 baud, 10 bits a byte)");
    const Arrival early{named - microseconds(400), {0, 10}};
    EXPECT_EQ(describeArrival("<T0703154140509>", early),
              "arrived -0.4 ms from 14:05:09 UTC, the second it names (line speed not known: taken as the bytes were read)");
    EXPECT_EQ(describeArrival("<ID01><Z*>", late), "");
}

TEST(PtyDevice, ArrivalIsModelledAtTheSpeedThePortSet)
{
    using namespace std::chrono;
    PtyDevice device;
    PortSide port(device.path());
    ASSERT_TRUE(port.isOpen());
    // CSTOPB adds a second stop bit, so each byte is 11 bits long at this speed.
    port.setSpeed(B1200, CSTOPB);
    const HostTime before = system_clock::now();
    ASSERT_TRUE(port.send("<T0703154140509>\r\n"));
    const auto giveUp = steady_clock::now() + seconds(5);
    while (device.arrivals().empty() && steady_clock::now() < giveUp)
        std::this_thread::sleep_for(milliseconds(5));
    ASSERT_EQ(device.arrivals().size(), 1u);
    const Arrival arrival = device.arrivals()[0];
    EXPECT_EQ(arrival.speed.baud, 1200);
    EXPECT_EQ(arrival.speed.bitsPerByte, 11);  // start, 8 data, two stop bits
    // The 18 bytes take 165 ms on such a line, however fast the pty was.
    EXPECT_GE(arrival.at - before, milliseconds(165));
}

TEST(PtyDevice, PacedAnswersComeAtTheLineSpeedAfterTheMessageHasCrossed)
{
    using namespace std::chrono;
    EmulatorOptions o;
    o.paced = true;
    o.baud = 1200;
    PtyDevice device(o);
    PortSide port(device.path(), B1200);
    ASSERT_TRUE(port.isOpen());
    const auto sent = steady_clock::now();
    // At 1200 baud and 10 bits a byte, each byte takes about 8333 us.
    ASSERT_TRUE(port.send("<ID01><Z*>\r\n"));  // 12 bytes: 100 ms at 1200 baud
    // The answer comes a byte at a time, never before its bits could have crossed.
    std::string got;
    int reads = 0;
    const auto giveUp = steady_clock::now() + seconds(5);
    // The answer "<ID01>ACK\r\n" is 11 bytes.
    while (got.size() < 11 && steady_clock::now() < giveUp) {
        const std::string more = port.readSome();
        if (more.empty())
            continue;
        ++reads;
        got += more;
        // The 12 bytes sent and every answer byte read so far must all have crossed; after the
        // first answer byte that is at least 13 x 8333 us, about 108 ms.
        EXPECT_GE(steady_clock::now() - sent, microseconds(8333 * (12 + long(got.size())))) << got;
    }
    EXPECT_EQ(got, "<ID01>ACK\r\n");
    // More than one read shows the answer arrived spread out instead of all at once.
    EXPECT_GT(reads, 1);
}

TEST(PtyDevice, AFifoPriorityIsHadOrItsRefusalSaid)
{
    EmulatorOptions o;
    o.fifoPriority = 5;
    // The device is built only to read what it says about the SCHED_FIFO request.
    const std::string refusal = PtyDevice(o).fifoRefusal();
    // Running as root, the priority is expected to be granted; otherwise the refusal has to say
    // so.
    if (::geteuid() == 0)
        EXPECT_EQ(refusal, "");
    else
        EXPECT_NE(refusal.find("SCHED_FIFO at priority 5 was not allowed"), std::string::npos) << refusal;
    // Default options ask for no FIFO priority, so there is nothing to refuse.
    EXPECT_EQ(PtyDevice().fifoRefusal(), "");
}

}  // namespace
}  // namespace quorlane
