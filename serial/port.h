#pragma once
// The port seam: exactly the operations the link needs. The real ones wrap
// QSerialPort and, for a serial server on the network, QTcpSocket
// (any_serial_port.h picks by the name); tests use a scripted fake or a
// pseudo-terminal.

#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorlane {

// Line settings parsed from a text such as "9600,N,8,1".
struct LineSettings {
    int baud = 9600;
    char parity = 'N';  // 'N', 'E' or 'O'
    int dataBits = 8;
    int stopBits = 1;
};
std::optional<LineSettings> parseLineSettings(std::string_view text);

// Bits one byte takes on the line: start bit, data bits, parity bit, stop bits.
int bitsPerByte(const LineSettings& line);
// How long `bytes` take on the line at its speed (18 bytes at 9600,N,8,1:
// 18.75 ms); nothing when the speed is not known.
std::chrono::nanoseconds lineTime(const LineSettings& line, std::size_t bytes);

// A failure of the port, carrying the device path (a password written into a
// network address hidden, see shownPortName) and a plain reason.
class PortError : public std::runtime_error {
public:
    PortError(std::string device, std::string reason);
    const std::string& device() const { return m_device; }
    const std::string& reason() const { return m_reason; }

private:
    std::string m_device;
    std::string m_reason;
};

class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Configures and opens `device`; throws PortError.
    virtual void open(const std::string& device, const LineSettings& settings) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Drops bytes still queued for output.
    virtual void discardOutput() = 0;
    // Drops input still on its way (in the driver, or held by a network
    // server); bytes already received are dropped by reading them. A port
    // with nothing on the way has nothing to do.
    virtual void discardInput() {}
    // Queues all bytes at once; throws PortError.
    virtual void writeAll(std::string_view bytes) = 0;
    // Bytes still to be sent; throws PortError when the device has gone.
    virtual std::size_t bytesToWrite() = 0;
    // Received bytes not yet read; throws PortError when the device has gone.
    virtual std::size_t bytesAvailable() = 0;
    // Takes every received byte; throws PortError when the device has gone.
    virtual std::string readAll() = 0;
};

}  // namespace quorlane
