/*
 * Builds the RFC 2217 requests that set the server's line to match LineSettings, encodes each as a
 * Telnet subnegotiation, and reads the server's answers back into a command and a value. refusal
 * compares an answer with the request it answers and turns any difference into a sentence. It uses
 * the same describe() words for what was asked and what the server set.
 */
#include "com_port_option.h"

#include "telnet.h"

namespace quorlane::comport {

namespace {

std::string byteValue(unsigned value) { return std::string(1, static_cast<char>(value)); }

// Most significant byte first: 9600 (0x2580) gives the bytes 00 00 25 80, which fromBigEndian
// reads back as 9600.
std::string bigEndian32(unsigned long value) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
    return out;
}

unsigned long fromBigEndian(std::string_view bytes) {
    unsigned long value = 0;
    for (char c : bytes) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
}

// Any parity other than 'O' or 'E' is sent as code 1, the same as 'N', so mark and space are never
// requested.
unsigned char parityCode(char parity) { return parity == 'O' ? 2 : parity == 'E' ? 3 : 1; }

std::string parityName(unsigned code) {
    switch (code) {
    case 1: return "N";
    case 2: return "O";
    case 3: return "E";
    case 4: return "M (mark)";
    case 5: return "S (space)";
    default: return "code " + std::to_string(code);
    }
}

std::string stopBitsName(unsigned code) {
    switch (code) {
    case 1: return "1 stop bit";
    case 2: return "2 stop bits";
    case 3: return "1.5 stop bits";
    default: return "stop bit code " + std::to_string(code);
    }
}

std::string controlName(unsigned code) {
    switch (code) {
    case 1: return "no handshaking";
    case 2: return "XON/XOFF handshaking";
    case 3: return "hardware handshaking";
    default: return "control code " + std::to_string(code);
    }
}

// What a request asks for and what the answer set, in the same words.
std::string describe(unsigned char command, std::string_view value) {
    // An empty value describes as code 0 instead of reading past the end.
    const unsigned code = value.empty() ? 0 : static_cast<unsigned char>(value.front());
    switch (command) {
    case kSetBaudRate: return "the speed " + std::to_string(fromBigEndian(value));
    case kSetDataSize: return std::to_string(code) + " data bits";
    case kSetParity: return "parity " + parityName(code);
    case kSetStopSize: return stopBitsName(code);
    case kSetControl: return controlName(code);
    default: return "command " + std::to_string(command);
    }
}

// Baud values are four bytes and every other command's value is one. refusal uses this to tell a
// malformed answer from a different one.
std::size_t valueSize(unsigned char command) { return command == kSetBaudRate ? 4 : 1; }

}  // namespace

std::vector<Request> lineRequests(const LineSettings& line) {
    // A stopBits other than 2, including 1.5, is requested as code 1, and flow control is always
    // asked to be off.
    return {{kSetBaudRate, bigEndian32(static_cast<unsigned long>(line.baud))},
            {kSetDataSize, byteValue(static_cast<unsigned>(line.dataBits))},
            {kSetParity, byteValue(parityCode(line.parity))},
            {kSetStopSize, byteValue(line.stopBits == 2 ? 2 : 1)},
            {kSetControl, byteValue(kNoFlowControl)}};
}

std::string encode(const Request& request) {
    const std::string payload = std::string(1, static_cast<char>(request.command)) + request.value;
    return telnet::subnegotiation(telnet::kComPortOption, payload);
}

std::optional<Answer> parseAnswer(std::string_view payload) {
    // Codes below the offset are the server's own requests or notifications, and an empty payload
    // carries no command at all; 101, for example, answers kSetBaudRate.
    if (payload.empty() || static_cast<unsigned char>(payload.front()) < kServerOffset) return std::nullopt;
    return Answer{static_cast<unsigned char>(static_cast<unsigned char>(payload.front()) - kServerOffset),
                  std::string(payload.substr(1))};
}

std::string refusal(const Request& request, const Answer& answer) {
    // Byte-for-byte equality means the server took the value, and only differences go on to be
    // explained.
    if (answer.value == request.value) return {};
    if (answer.value.size() != valueSize(request.command))
        return "the server answered the line settings with a malformed value (for " +
               describe(request.command, request.value) + ")";
    // For SET-CONTROL the request is phrased as running without handshaking, so the sentence reads
    // "the server refuses to run without handshaking (it set hardware handshaking)".
    const std::string asked =
        request.command == kSetControl ? "to run without handshaking" : describe(request.command, request.value);
    return "the server refuses " + asked + " (it set " + describe(request.command, answer.value) + ")";
}

}  // namespace quorlane::comport
