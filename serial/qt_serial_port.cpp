#include "qt_serial_port.h"

#include "port_holder.h"
#include "port_list.h"

#include <QSerialPort>
#include <QTimer>
#include <algorithm>
#include <utility>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#endif

namespace quorlane {

namespace {

constexpr const char* kMissing = "the device does not exist (is it plugged in?)";
constexpr const char* kGone = "the device has gone (unplugged?)";

std::string qtReason(const QSerialPort& port) { return port.errorString().toStdString(); }

#ifdef Q_OS_UNIX
// Why the device cannot be used, found before opening it; empty when no reason shows.
std::string precheck(const std::string& device) { return deviceAccessProblem(device); }

// A by-id or by-path link opens its tty under the tty's own name, so the lock
// file is the one other programs take for that device.
std::string systemPath(const std::string& device) {
    std::error_code error;
    const auto target = std::filesystem::canonical(device, error);
    return error ? device : target.string();
}

// Whether the device under an open descriptor has vanished (pulled cable,
// closed pseudo-terminal): such a tty reports a hang-up and refuses ioctls.
bool deviceGone(int fd) {
    if (fd < 0) return true;
    pollfd probe{fd, 0, 0};  // hang-up and error are reported without asking
    if (::poll(&probe, 1, 0) > 0 && (probe.revents & (POLLHUP | POLLERR | POLLNVAL))) return true;
    termios attributes {};
    if (::tcgetattr(fd, &attributes) != 0 && (errno == EIO || errno == ENXIO || errno == EBADF || errno == ENODEV))
        return true;
    return false;
}
#endif

// The reason an open failed, in words the operator can act on.
std::string openFailureReason(const QSerialPort& port, const std::string& device) {
    switch (port.error()) {
    case QSerialPort::DeviceNotFoundError:
        return kMissing;
    case QSerialPort::PermissionError: {
        // Qt reports a held lock file and a device opened exclusively elsewhere as permission errors too.
#ifdef Q_OS_UNIX
        const std::string why = precheck(device);
        if (!why.empty()) return why;
        if (port.errorString().contains(QLatin1String("creating lock file")))
            return "cannot create a lock file for the device (" + qtReason(port) + ")";
#endif
        return busyReason(device);
    }
    case QSerialPort::UnsupportedOperationError:
        return "not a serial port (" + qtReason(port) + ")";
    default:
        return qtReason(port);
    }
}

}  // namespace

QtSerialPort::QtSerialPort() : m_port(std::make_unique<QSerialPort>()), m_sentTimer(std::make_unique<QTimer>()) {
    // Its timeout needs no receiver: the event loop waking is what counts.
    m_sentTimer->setSingleShot(true);
    m_sentTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_port.get(), &QSerialPort::errorOccurred, m_port.get(), [this](QSerialPort::SerialPortError error) {
        switch (error) {
        case QSerialPort::ResourceError:
#ifdef Q_OS_UNIX
            // Qt says the same of a line that takes nothing now (output held
            // by flow control) as of one that has gone.
            if (!deviceGone(static_cast<int>(m_port->handle()))) {
                m_failure = "writing failed: the line takes no data (" + qtReason(*m_port) +
                            "); is its output held, by flow control or a stuck driver?";
                break;
            }
#endif
            m_failure = kGone;
            break;
        case QSerialPort::ReadError: m_failure = "reading failed: " + qtReason(*m_port); break;
        case QSerialPort::WriteError: m_failure = "writing failed: " + qtReason(*m_port); break;
        default: break;  // open and setting failures are reported where they happen
        }
    });
}

QtSerialPort::~QtSerialPort() { close(); }

void QtSerialPort::open(const std::string& device, const LineSettings& settings) {
    close();
    m_device = device;
#ifdef Q_OS_UNIX
    if (const std::string why = precheck(device); !why.empty()) throw PortError(device, why);
    m_port->setPortName(QString::fromStdString(systemPath(device)));
#else
    m_port->setPortName(QString::fromStdString(device));
#endif
    if (!m_port->open(QIODevice::ReadWrite)) {
        const std::string why = openFailureReason(*m_port, device);
        close();
        throw PortError(device, why);
    }
#ifdef Q_OS_UNIX
    // One line, one writer. Qt's lock file may lie where another program
    // cannot see it (a service's private /tmp) and root passes the exclusive
    // open; a lock on the device itself is seen by every program on the host,
    // and other serial programs take it too. It goes with the descriptor.
    int locked;
    while ((locked = ::flock(static_cast<int>(m_port->handle()), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0 && errno == EWOULDBLOCK) {
        close();
        throw PortError(device, busyReason(device));
    }
#endif
    configure(settings);
    // Bytes left from before this command belong to nobody.
    m_port->clear(QSerialPort::AllDirections);
    m_failure.clear();
}

void QtSerialPort::configure(const LineSettings& settings) {
    const auto parity = settings.parity == 'E'   ? QSerialPort::EvenParity
                        : settings.parity == 'O' ? QSerialPort::OddParity
                                                 : QSerialPort::NoParity;
    if (!m_port->setBaudRate(settings.baud))
        fail("the port refuses the speed " + std::to_string(settings.baud) + " (" + qtReason(*m_port) + ")");
    if (!m_port->setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits)))
        fail("the port refuses " + std::to_string(settings.dataBits) + " data bits");
    if (!m_port->setParity(parity)) fail(std::string("the port refuses parity ") + settings.parity);
    if (!m_port->setStopBits(settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop))
        fail("the port refuses " + std::to_string(settings.stopBits) + " stop bits");
    if (!m_port->setFlowControl(QSerialPort::NoFlowControl)) fail("the port refuses to run without handshaking");
    // What the port took, by its own account (a pseudo-terminal cannot show
    // data bits and parity to the other side, so they are checked here).
    if (m_port->baudRate() != settings.baud)
        fail("the port runs at " + std::to_string(m_port->baudRate()) + " instead of " + std::to_string(settings.baud));
    if (m_port->dataBits() != settings.dataBits) fail("the port did not take " + std::to_string(settings.dataBits) + " data bits");
    if (m_port->parity() != parity) fail(std::string("the port did not take parity ") + settings.parity);
    if ((m_port->stopBits() == QSerialPort::TwoStop ? 2 : 1) != settings.stopBits)
        fail("the port did not take " + std::to_string(settings.stopBits) + " stop bits");
    if (m_port->flowControl() != QSerialPort::NoFlowControl) fail("the port kept handshaking on");
    m_line = settings;
}

void QtSerialPort::wakeWhenSent(int queued) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(lineTime(m_line, static_cast<std::size_t>(queued)));
    m_sentTimer->start(static_cast<int>(std::clamp<long long>(ms.count(), 1, 1000)));
}

void QtSerialPort::close() {
    m_sentTimer->stop();
    if (m_port->isOpen()) m_port->close();
    m_failure.clear();
}

bool QtSerialPort::isOpen() const { return m_port->isOpen(); }

void QtSerialPort::requireHealthy() {
    if (!m_port->isOpen()) throw PortError(m_device, "the port is not open");
#ifdef Q_OS_UNIX
    if (deviceGone(static_cast<int>(m_port->handle()))) fail(kGone);
#endif
    if (!m_failure.empty()) fail(m_failure);
}

void QtSerialPort::fail(std::string reason) {
    close();
    throw PortError(m_device, std::move(reason));
}

void QtSerialPort::discardOutput() {
    requireHealthy();
    m_port->clear(QSerialPort::Output);
}

void QtSerialPort::discardInput() {
    requireHealthy();
    m_port->clear(QSerialPort::Input);
}

void QtSerialPort::writeAll(std::string_view bytes) {
    requireHealthy();
    const auto size = static_cast<qint64>(bytes.size());
    if (m_port->write(bytes.data(), size) != size) fail("writing failed: " + qtReason(*m_port));
    // Hand the bytes to the driver now (without blocking), as a port control does,
    // rather than at the next turn of the event loop.
    m_port->flush();
}

std::size_t QtSerialPort::bytesToWrite() {
    requireHealthy();
    auto pending = static_cast<std::size_t>(m_port->bytesToWrite());
#ifdef Q_OS_UNIX
    // Bytes the driver holds are not sent yet either.
    int queued = 0;
    if (::ioctl(static_cast<int>(m_port->handle()), TIOCOUTQ, &queued) == 0 && queued > 0) {
        pending += static_cast<std::size_t>(queued);
        // The driver says nothing when its queue has gone out: look again then.
        wakeWhenSent(queued);
    }
#endif
    return pending;
}

std::size_t QtSerialPort::bytesAvailable() {
    requireHealthy();
    return static_cast<std::size_t>(m_port->bytesAvailable());
}

std::string QtSerialPort::readAll() {
    requireHealthy();
    const QByteArray bytes = m_port->readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace quorlane
