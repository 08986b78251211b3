#pragma once
// The Telnet COM-PORT-OPTION (RFC 2217): the requests that set the server's
// serial port as a local port is set, and what its answers say. The server
// answers each request with the same command plus 100 and the value it took.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "port.h"

namespace quorlane::comport {

inline constexpr unsigned char kSetBaudRate = 1;
inline constexpr unsigned char kSetDataSize = 2;
inline constexpr unsigned char kSetParity = 3;
inline constexpr unsigned char kSetStopSize = 4;
inline constexpr unsigned char kSetControl = 5;
inline constexpr unsigned char kPurgeData = 12;
inline constexpr unsigned char kServerOffset = 100;

inline constexpr unsigned char kNoFlowControl = 1;  // SET-CONTROL, outbound and both
inline constexpr unsigned char kPurgeReceiveBuffer = 1;  // PURGE-DATA: what the server holds for us

// One request and the value sent with it.
struct Request {
    unsigned char command = 0;
    std::string value;
};

// The requests for `line` with no flow control, in the order they are sent.
std::vector<Request> lineRequests(const LineSettings& line);
// The request on the wire: IAC SB COM-PORT-OPTION command value IAC SE.
std::string encode(const Request& request);

// A server's answer: the command it answers (the client's code) and the value.
struct Answer {
    unsigned char command = 0;
    std::string value;
};
// The answer a COM-PORT-OPTION subnegotiation from the server carries, or
// nothing when it is a request or notification of the server's own.
std::optional<Answer> parseAnswer(std::string_view payload);

// Why `answer` refuses `request`, in words ("the server refuses the speed
// 9600 (it set 4800)"); empty when the server took the value asked for.
std::string refusal(const Request& request, const Answer& answer);

}  // namespace quorlane::comport
