#pragma once
// One message out, and (when asked) its acknowledgement in: the device echoes
// the message's first six bytes followed by at least two more. Every
// acknowledgement of one device looks the same, so the exchange keeps them
// apart: bytes waiting before a message goes out are dropped, and after an
// acknowledged retry the answers still owed to the earlier attempts are
// awaited and dropped before the next message.

#include <cstddef>
#include <string>
#include <string_view>

#include "device_settings.h"

namespace quorlane {

class CMSComm;
class ProgressView;
class Waiter;

// Bounds that keep a device that never stops sending from hanging the program.
inline constexpr std::size_t kMaxReplyBytes = 4096;
inline constexpr int kMaxCollectMs = 2000;
// A port whose output queue does not shrink for this long is reported as stuck.
inline constexpr int kMaxDrainStallMs = 3000;
// How long "ACK", "Finished" and "Timeout" stay up.
inline constexpr int kStatusShowMs = 100;

// Searches `reply` for `header` (6 bytes) followed by at least 2 more bytes.
// Bytes before a failed search's last 7 are dropped, as are the skipped ones;
// on failure the remaining bytes stay for the next attempt.
bool findAck(std::string& reply, std::string_view header);

// The same for the answer to `message`, on a line that may echo: the whole
// message sent back is an echo (a loopback plug, a server or an RS-485
// adapter that echoes), never its acknowledgement. Echoes are dropped and
// noted in `echoed`, and what follows them is searched; the beginning of one
// (of 8 bytes or more) that has not yet come whole is kept and not taken.
bool findAckOf(std::string& reply, std::string_view message, bool& echoed);

// The longest wait for the first reply byte: Delay in steps of 10 ms, one
// step less (the first look is at once); 0 below 20 ms.
int firstByteWaitMs(int delayMs);

// Sends `message` with the retries and waits `timing` gives (read once per
// command from [Send] Repeat, Delay and CharDelay). Throws PortError. Once the waiter has been asked to cancel,
// nothing more is sent: a message not yet sent is not sent, a message in
// flight leaves the port whole but is not repeated, and the call returns
// false unless its acknowledgement was already in.
// What came of the attempts, for saying why a message went unacknowledged.
struct AckAttempts {
    int sent = 0;          // transmissions
    bool replied = false;  // some bytes came back, none of them its acknowledgement
    bool echoed = false;   // the message itself came back
    long long leftAtMs = 0;  // when the port had sent the last transmission (waiter milliseconds)
};
bool SendWithAck(CMSComm& comm, Waiter& waiter, ProgressView& progress, const LinkTiming& timing,
                 std::string_view message, bool waitForAck, AckAttempts* attempts = nullptr);

// "no answer within 500 ms", "no answer within 500 ms, 3 tries", "an answer
// that was not its acknowledgement, 3 tries", "the line echoes: ...": why a
// message went unacknowledged.
std::string unansweredReason(const LinkTiming& timing, const AckAttempts& attempts);

}  // namespace quorlane
