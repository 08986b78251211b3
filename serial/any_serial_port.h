#pragma once
// The port the window and the command line use: it opens a local device
// through QtSerialPort, and a network address (rfc2217://, tcp://) through
// NetworkSerialPort, as the name handed to open() says.

#include <memory>

#include "port.h"

namespace quorlane {

class NetworkSerialPort;
class QtSerialPort;
class Waiter;

class AnySerialPort final : public SerialPort {
public:
    // Network ports wait for the server through `waiter`, the command's.
    explicit AnySerialPort(Waiter& waiter);
    ~AnySerialPort() override;
    AnySerialPort(const AnySerialPort&) = delete;
    AnySerialPort& operator=(const AnySerialPort&) = delete;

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
    // The port last opened; throws PortError when none is.
    SerialPort& current();

    Waiter& m_waiter;
    std::unique_ptr<QtSerialPort> m_local;
    std::unique_ptr<NetworkSerialPort> m_network;
    SerialPort* m_current = nullptr;
};

}  // namespace quorlane
