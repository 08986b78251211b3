// The Telnet framing and the COM-PORT-OPTION requests, byte for byte: data
// escaping, the server's stream split into data and commands (also across
// reads), option negotiation without loops, and the line settings asked for
// and checked against the server's answers.

#include <gtest/gtest.h>

#include "com_port_option.h"
#include "telnet.h"

namespace quorlane {
namespace {

using namespace telnet;

// Builds raw bytes from ints, so 255 becomes 0xFF without a hex escape running into the next
// literal character.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// One reader takes every chunk, so it must keep its parse state between feed calls for a command
// cut across chunks to still yield a single event.
std::vector<Event> readAll(StreamReader& reader, const std::vector<std::string>& chunks) {
    std::vector<Event> events;
    for (const std::string& chunk : chunks) reader.feed(chunk, events);
    return events;
}

// escapeData doubles each 0xFF data byte so the server cannot read it as the start of a command.
// subnegotiation frames the payload as IAC SB option … IAC SE and escapes only the payload: here
// payload 1,0,0,255,0 puts 255 255 inside, while the closing 255 240 stays single.
TEST(Telnet, DataBytesFFAreDoubled) {
    EXPECT_EQ(escapeData("<ID01>\xff\r\n"), "<ID01>\xff\xff\r\n");
    EXPECT_EQ(escapeData(bytes({255, 255})), bytes({255, 255, 255, 255}));
    EXPECT_EQ(escapeData("plain"), "plain");
    EXPECT_EQ(subnegotiation(kComPortOption, bytes({1, 0, 0, 255, 0})),
              bytes({255, 250, 44, 1, 0, 0, 255, 255, 0, 255, 240}));
}

// The stream holds escaped 0xFF between A and B, then DO 44, then C, a subnegotiation with payload
// 101,0,0,37,128, a NOP (255 241), D, and a subnegotiation whose payload holds an escaped 255.
// That should give six events, with A, 0xFF and B merged into one data event.
TEST(Telnet, StreamSplitsIntoDataAndCommandsAlsoAcrossReads) {
    // The same stream in one read and cut after every byte.
    const std::string stream = "A" + bytes({255, 255}) + "B" + bytes({255, 253, 44}) + "C" +
                               bytes({255, 250, 44, 101, 0, 0, 37, 128, 255, 240}) + bytes({255, 241}) + "D" +
                               bytes({255, 250, 44, 112, 255, 255, 255, 240});
    std::vector<std::string> oneByteEach;
    for (char c : stream) oneByteEach.emplace_back(1, c);
    // Both the single read and the one-byte reads must give identical events.
    for (const auto& chunks : {std::vector<std::string>{stream}, oneByteEach}) {
        SCOPED_TRACE(chunks.size());
        StreamReader reader;
        const std::vector<Event> events = readAll(reader, chunks);
        ASSERT_EQ(events.size(), 6u);
        EXPECT_EQ(events[0].bytes, "A\xff" "B");
        EXPECT_EQ(events[1].kind, Event::Kind::Negotiation);
        EXPECT_EQ(events[1].verb, kDo);
        EXPECT_EQ(events[1].option, kComPortOption);
        EXPECT_EQ(events[2].bytes, "C");
        EXPECT_EQ(events[3].kind, Event::Kind::Subnegotiation);
        EXPECT_EQ(events[3].option, kComPortOption);
        EXPECT_EQ(events[3].bytes, bytes({101, 0, 0, 37, 128}));
        EXPECT_EQ(events[4].bytes, "D");  // the NOP before it is dropped
        EXPECT_EQ(events[5].bytes, bytes({112, 255}));
        EXPECT_FALSE(reader.broken());
    }
}

// The reader accepts exactly kMaxSubnegotiationBytes body bytes; one more marks it broken, and the
// unfinished subnegotiation never becomes an event.
TEST(Telnet, EndlessSubnegotiationBreaksTheStream) {
    StreamReader reader;
    std::vector<Event> events;
    reader.feed(bytes({255, 250, 44}) + std::string(kMaxSubnegotiationBytes, 'x'), events);
    EXPECT_FALSE(reader.broken());
    reader.feed("x", events);
    EXPECT_TRUE(reader.broken());
    EXPECT_TRUE(events.empty());
}

// The opening offers WILL for options 0, 3 and 44 and asks DO for 0 and 3. After that, a server
// verb gets a reply only when it changes the agreed state. Confirmations of what we asked for, or
// repeats, get nothing. Unwanted options (echo, 24, 5) are declined with DONT or WONT. Binary
// withdrawn and then asked for again gets WONT and then WILL.
TEST(Telnet, NegotiationAnswersOnlyWhatChangesAState) {
    OptionAgreement agreement;
    EXPECT_EQ(agreement.opening(), bytes({255, 251, 0, 255, 251, 3, 255, 251, 44, 255, 253, 0, 255, 253, 3}));
    struct Step {
        int verb, option;
        std::string reply;
    };
    // As a ser2net with RFC 2217 greets a client, then asks again and changes its mind.
    for (const Step& step : {Step{kWill, kSuppressGoAhead, ""},  // we asked for it
                             Step{kDo, kSuppressGoAhead, ""},
                             Step{kWill, kEcho, bytes({255, 254, 1})},  // no echo of what we send
                             Step{kDont, kEcho, ""},
                             Step{kDo, kBinary, ""},
                             Step{kWill, kBinary, ""},
                             Step{kDo, kComPortOption, ""},
                             Step{kDo, kComPortOption, ""},  // asked again: already agreed
                             Step{kDo, 24, bytes({255, 252, 24})},  // terminal type: declined
                             Step{kWill, 5, bytes({255, 254, 5})},
                             Step{kDont, kBinary, bytes({255, 252, 0})},  // agreed, then withdrawn
                             Step{kDo, kBinary, bytes({255, 251, 0})}}) {
        SCOPED_TRACE(std::to_string(step.verb) + " " + std::to_string(step.option));
        EXPECT_EQ(agreement.answer(static_cast<unsigned char>(step.verb), static_cast<unsigned char>(step.option)),
                  step.reply);
    }
    EXPECT_TRUE(agreement.weDo(kComPortOption));
    EXPECT_FALSE(agreement.refusedByServer(kComPortOption));
}

// A DONT for 44 after our WILL needs no reply, but it is remembered as the server's refusal, and
// the option is not in use.
TEST(Telnet, ServerTurningDownTheComPortOptionIsSeen) {
    OptionAgreement agreement;
    agreement.opening();
    EXPECT_EQ(agreement.answer(kDont, kComPortOption), "");
    EXPECT_TRUE(agreement.refusedByServer(kComPortOption));
    EXPECT_FALSE(agreement.weDo(kComPortOption));
}

// The default settings become five subnegotiations of option 44. Commands 1 to 5 set speed, data
// size, parity, stop size and flow control. The speed goes as four big-endian bytes: 9600 =
// 0x00002580.
TEST(ComPortOption, LineRequestsOnTheWire) {
    LineSettings line;  // 9600,N,8,1
    std::string wire;
    for (const comport::Request& request : comport::lineRequests(line)) wire += comport::encode(request);
    EXPECT_EQ(wire, bytes({255, 250, 44, 1, 0, 0, 0x25, 0x80, 255, 240,  // speed 9600
                           255, 250, 44, 2, 8, 255, 240,                 // 8 data bits
                           255, 250, 44, 3, 1, 255, 240,                 // no parity
                           255, 250, 44, 4, 1, 255, 240,                 // 1 stop bit
                           255, 250, 44, 5, 1, 255, 240}));              // no flow control

    // 115200 is 0x0001C200. Parity E is encoded as 3, and two stop bits as 2.
    LineSettings other{115200, 'E', 7, 2};
    const std::vector<comport::Request> requests = comport::lineRequests(other);
    EXPECT_EQ(requests[0].value, bytes({0, 1, 0xC2, 0}));
    EXPECT_EQ(requests[1].value, bytes({7}));
    EXPECT_EQ(requests[2].value, bytes({3}));
    EXPECT_EQ(requests[3].value, bytes({2}));
    // A speed with 0xFF in it goes out escaped.
    LineSettings odd{0xFF, 'N', 8, 1};
    // A speed of 255 gives the value 0,0,0,255, whose last byte must be doubled on the wire.
    EXPECT_EQ(comport::encode(comport::lineRequests(odd)[0]), bytes({255, 250, 44, 1, 0, 0, 0, 255, 255, 255, 240}));
}

// A server's answer carries the request code plus 100, so 101 answers the speed. The client code 1
// and an empty payload parse to nothing.
TEST(ComPortOption, AnswersAreCheckedAgainstTheRequests) {
    EXPECT_FALSE(comport::parseAnswer(bytes({1, 0, 0, 0x25, 0x80})));  // a client's code
    EXPECT_FALSE(comport::parseAnswer(""));
    const auto answer = comport::parseAnswer(bytes({101, 0, 0, 0x12, 0xC0}));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->command, comport::kSetBaudRate);

    const std::vector<comport::Request> requests = comport::lineRequests(LineSettings{});
    struct Case {
        std::size_t request;
        std::string value;
        const char* refusal;
    };
    // The value 0x12C0 is 4800. A speed answer of only two bytes is reported as malformed rather
    // than as another speed. An answer equal to the request gives an empty refusal.
    for (const Case& c : {Case{0, bytes({0, 0, 0x25, 0x80}), ""},
                          Case{0, bytes({0, 0, 0x12, 0xC0}), "the server refuses the speed 9600 (it set the speed 4800)"},
                          Case{0, bytes({0x25, 0x80}),
                               "the server answered the line settings with a malformed value (for the speed 9600)"},
                          Case{1, bytes({7}), "the server refuses 8 data bits (it set 7 data bits)"},
                          Case{2, bytes({3}), "the server refuses parity N (it set parity E)"},
                          Case{3, bytes({3}), "the server refuses 1 stop bit (it set 1.5 stop bits)"},
                          Case{4, bytes({3}), "the server refuses to run without handshaking (it set hardware handshaking)"},
                          Case{4, bytes({1}), ""}}) {
        SCOPED_TRACE(c.refusal);
        const comport::Request& request = requests[c.request];
        // Each answer is built with the request's own command, so only the value is compared.
        EXPECT_EQ(comport::refusal(request, {request.command, c.value}), c.refusal);
    }
}

}  // namespace
}  // namespace quorlane
