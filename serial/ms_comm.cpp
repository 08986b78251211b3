/*
 * Presents the serial port as get and set properties over a SerialPort, resolving CommPort to a
 * device path through the profile or an override. Opening checks the device and the settings text
 * before touching the port. Every data property first requires an open port, and reports the
 * device it was opened on, or else the one it would open.
 */
#include "ms_comm.h"

#include <climits>

#include "device_settings.h"
#include "profile.h"

namespace quorlane {

namespace {

int clampedCount(std::size_t count) {
    // Byte counts beyond INT_MAX are reported as INT_MAX rather than wrapping to a negative int.
    return count > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
}

}  // namespace

std::string portDeviceName(const Profile& profile, int com) {
    std::string mapped = readPortDevice(profile, com);
    if (!mapped.empty()) return mapped;
    // There is no ttyS-1: a port number below 1 names no device.
    return com >= 1 ? "/dev/ttyS" + std::to_string(com - 1) : std::string{};
}

CMSComm::CMSComm(SerialPort& port, const Profile& profile) : m_port(port), m_profile(&profile) {}

void CMSComm::SetCommPort(int com) { m_com = com; }

void CMSComm::SetSettings(std::string settings) { m_settings = std::move(settings); }

std::string CMSComm::devicePath() const {
    return m_override.empty() ? portDeviceName(*m_profile, m_com) : m_override;
}

void CMSComm::SetPortOpen(bool open) {
    // Closing is always safe, also after a failure or when already closed.
    m_port.close();
    // Cleared before any throw below and set again only once open succeeds, so after a failed open
    // requireOpen names the configured device.
    m_openDevice.clear();
    if (!open) return;

    const std::string device = devicePath();
    // The name is empty only when there is no override or [Ports] mapping and CommPort is below 1.
    if (device.empty())
        throw PortError("COM" + std::to_string(m_com), "there is no such port (port numbers start at 1)");
    const auto settings = parseLineSettings(m_settings);
    if (!settings)
        throw PortError(device, "unknown line settings \"" + m_settings + "\" (expected e.g. 9600,N,8,1)");
    m_port.open(device, *settings);
    m_openDevice = device;
}

bool CMSComm::GetPortOpen() const { return m_port.isOpen(); }

void CMSComm::SetOutput(std::string_view bytes) {
    requireOpen();
    m_port.writeAll(bytes);
}

std::string CMSComm::GetInput() {
    requireOpen();
    return m_port.readAll();
}

int CMSComm::GetInBufferCount() {
    requireOpen();
    return clampedCount(m_port.bytesAvailable());
}

int CMSComm::GetOutBufferCount() {
    requireOpen();
    return clampedCount(m_port.bytesToWrite());
}

void CMSComm::SetOutBufferCount(int count) {
    // Only 0 means anything: drop what is still queued.
    if (count != 0) return;
    requireOpen();
    m_port.discardOutput();
}

void CMSComm::SetInBufferCount(int count) {
    // As with the output count, a nonzero count is ignored and needs no open port.
    if (count != 0) return;
    requireOpen();
    m_port.discardInput();
}

void CMSComm::requireOpen() const {
    if (!m_port.isOpen()) throw PortError(m_openDevice.empty() ? devicePath() : m_openDevice, "the port is not open");
}

}  // namespace quorlane
