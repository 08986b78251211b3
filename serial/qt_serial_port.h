#pragma once
// The real port: QSerialPort, with the checks that turn every failure into a
// PortError naming the device and the reason. Its bytes move while the event
// loop runs (the waiter runs it); arriving and written bytes wake that loop,
// and so does a timer set for when the driver's queue should have left.

#include <memory>
#include <string>

#include "port.h"

class QSerialPort;
class QTimer;

namespace quorlane {

class QtSerialPort final : public SerialPort {
public:
    QtSerialPort();
    ~QtSerialPort() override;
    QtSerialPort(const QtSerialPort&) = delete;
    QtSerialPort& operator=(const QtSerialPort&) = delete;

    void open(const std::string& device, const LineSettings& settings) override;
    void close() override;
    bool isOpen() const override;
    void discardOutput() override;
    void discardInput() override;
    void writeAll(std::string_view bytes) override;
    std::size_t bytesToWrite() override;
    std::size_t bytesAvailable() override;
    std::string readAll() override;

private:
    void configure(const LineSettings& settings);
    // Wakes the event loop when `queued` bytes in the driver should have been sent.
    void wakeWhenSent(int queued);
    // Throws PortError when the port is closed, the device has gone or the
    // port reported a failure since the last call.
    void requireHealthy();
    // Closes the port (so a dead device cannot keep waking the event loop) and
    // throws. The reason is taken by value: closing forgets m_failure.
    [[noreturn]] void fail(std::string reason);

    std::unique_ptr<QSerialPort> m_port;
    std::string m_device;
    std::string m_failure;  // the last failure the port reported, if any
    std::unique_ptr<QTimer> m_sentTimer;
    LineSettings m_line;
};

}  // namespace quorlane
