// Reads the terminal settings with termios2, which carries the speed as a
// number (also for speeds without a B constant); <asm/termbits.h> cannot be
// combined with <termios.h>, hence a file of its own.

#include "line_check.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace quorlane {

std::optional<LineState> readLineState(int fd)
{
    termios2 tio{};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return std::nullopt;
    LineState state;
    state.outSpeed = tio.c_ospeed;
    state.inSpeed = tio.c_ispeed;
    state.twoStopBits = (tio.c_cflag & CSTOPB) != 0;
    state.hardwareHandshake = (tio.c_cflag & CRTSCTS) != 0;
    state.xonXoffOutput = (tio.c_iflag & IXON) != 0;
    state.xonXoffInput = (tio.c_iflag & IXOFF) != 0;
    return state;
}

std::vector<std::string> lineDifferences(const LineState& state, int baud)
{
    std::vector<std::string> out;
    const std::string expected = ", expected " + std::to_string(baud);
    if (state.outSpeed != unsigned(baud))
        out.push_back("speed " + std::to_string(state.outSpeed) + " baud" + expected);
    if (state.inSpeed != 0 && state.inSpeed != state.outSpeed && state.inSpeed != unsigned(baud))
        out.push_back("input speed " + std::to_string(state.inSpeed) + " baud" + expected);
    if (state.twoStopBits)
        out.push_back("2 stop bits, expected 1");
    if (state.hardwareHandshake)
        out.push_back("hardware handshaking (RTS/CTS) on, expected none");
    if (state.xonXoffOutput || state.xonXoffInput)
        out.push_back("software handshaking (XON/XOFF) on, expected none");
    return out;
}

}  // namespace quorlane
