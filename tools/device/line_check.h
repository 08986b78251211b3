#pragma once
// The line settings a program left on the emulator's pseudo-terminal, and how
// they differ from what the clock expects (the [Send] Baud speed, 1 stop bit,
// no handshaking). A pseudo-terminal always shows 8 data bits and no parity,
// so those two cannot be seen from here.

#include <optional>
#include <string>
#include <vector>

namespace quorlane {

struct LineState {
    unsigned outSpeed = 0;  // baud
    unsigned inSpeed = 0;   // baud; 0 means the same as outSpeed
    bool twoStopBits = false;
    bool hardwareHandshake = false;  // RTS/CTS
    bool xonXoffOutput = false;      // IXON
    bool xonXoffInput = false;       // IXOFF
};

// The settings of the terminal behind `fd` (either side of a pseudo-terminal).
std::optional<LineState> readLineState(int fd);

// Each setting that differs from `baud`,N,8,1 without handshaking, in words
// ("speed 19200 baud, expected 9600"); empty when none does.
std::vector<std::string> lineDifferences(const LineState& state, int baud);

}  // namespace quorlane
