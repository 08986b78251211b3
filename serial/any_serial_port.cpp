/*
 * Routes each open() by its device name to one of two backends, each made only when first needed
 * and then reused, and forwards every other operation to the one opened last. m_current is never
 * reset, so after close() calls still reach that backend, whose own isOpen() decides.
 */
#include "any_serial_port.h"

#include "network_port.h"
#include "port_name.h"
#include "qt_serial_port.h"

namespace quorlane {

AnySerialPort::AnySerialPort(Waiter& waiter) : m_waiter(waiter) {}

AnySerialPort::~AnySerialPort() = default;

void AnySerialPort::open(const std::string& device, const LineSettings& settings) {
    // Closing first means switching between a network and a local device leaves the other backend
    // closed.
    close();
    if (isNetworkPortName(device)) {
        if (!m_network) m_network = std::make_unique<NetworkSerialPort>(m_waiter);
        m_current = m_network.get();
    } else {
        if (!m_local) m_local = std::make_unique<QtSerialPort>();
        m_current = m_local.get();
    }
    m_current->open(device, settings);
}

void AnySerialPort::close() {
    if (m_current) m_current->close();
}

bool AnySerialPort::isOpen() const { return m_current && m_current->isOpen(); }

SerialPort& AnySerialPort::current() {
    if (!m_current) throw PortError("", "the port is not open");
    return *m_current;
}

void AnySerialPort::discardOutput() { current().discardOutput(); }
void AnySerialPort::discardInput() { current().discardInput(); }
void AnySerialPort::writeAll(std::string_view bytes) { current().writeAll(bytes); }
std::size_t AnySerialPort::bytesToWrite() { return current().bytesToWrite(); }
std::size_t AnySerialPort::bytesAvailable() { return current().bytesAvailable(); }
std::string AnySerialPort::readAll() { return current().readAll(); }

}  // namespace quorlane
