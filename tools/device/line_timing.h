#pragma once
// When a message would have arrived over a real serial line. A pseudo-terminal
// hands written bytes over at once, whatever speed the port is set to, so a
// sender that writes ahead of time to allow for the line would look early.
// The emulator therefore models the line: each byte takes its bits at the
// port's speed to cross, one after the other, from the moment it was written,
// and a message has arrived when its last byte has crossed.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorlane {

using HostTime = std::chrono::system_clock::time_point;

struct LineSpeed {
    int baud = 0;  // 0: not known
    int bitsPerByte = 10;
};

// The speed and framing the port side set on the terminal `fd` (the settings
// of a pseudo-terminal are shared by both sides; a pseudo-terminal keeps no
// parity or character size, so those read as 8 bits without parity).
LineSpeed lineSpeedOf(int fd);

class LineModel {
public:
    // `count` bytes were read at `readAt` with the line at `speed`.
    void take(std::size_t count, HostTime readAt, LineSpeed speed);
    // When byte `index` (0-based) of the last take had crossed the line.
    HostTime endOf(std::size_t index) const;

private:
    // How long the first `bytes` of a take need on the line.
    std::chrono::nanoseconds span(std::size_t bytes) const;

    HostTime m_free{};   // when the line finished the bytes taken before
    HostTime m_start{};  // when the first byte of the last take began to cross
    LineSpeed m_speed;
};

// One received message and when its last byte had crossed the line.
struct Arrival {
    HostTime at{};
    LineSpeed speed;
};

// The UTC second a time-set message ("<TyymmddwHHMMSS>", without CR LF)
// names, or nothing for any other message.
std::optional<std::chrono::sys_seconds> timeSetSecond(std::string_view message);

// How far the arrival of a time-set message lay from the second it names
// (positive: late), or nothing for any other message.
std::optional<std::chrono::nanoseconds> arrivalOffset(std::string_view message, const Arrival& arrival);

// "+3.2 ms", "-0.4 ms".
std::string formatOffsetMs(std::chrono::nanoseconds offset);

// "arrived +3.2 ms from 14:05:10 UTC, the second it names (line at 9600 baud,
// 10 bits a byte)", or empty for a message that is not a time-set message.
std::string describeArrival(std::string_view message, const Arrival& arrival);

}  // namespace quorlane
