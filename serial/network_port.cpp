#include "network_port.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "com_port_option.h"
#include "send_with_ack.h"
#include "waiter.h"

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif

namespace quorlane {

// The port's own stall message comes before the link's general one.
static_assert(kWriteStallMs < kMaxDrainStallMs);

namespace {

std::string seconds(int ms) { return std::to_string(ms / 1000) + " s"; }

// Qt's words for a socket error, as the middle of a sentence.
std::string socketErrorText(const QTcpSocket& socket) {
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError: return "connection refused";
    case QAbstractSocket::HostNotFoundError: return "host not found";
    case QAbstractSocket::RemoteHostClosedError: return "the server closed the connection";
    default: break;
    }
    std::string text = socket.errorString().toStdString();
    if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z')
        text.front() = static_cast<char>(text.front() - 'A' + 'a');
    return text;
}

// The server's words fit for a message: printable, on one line, not too long.
std::string quotable(std::string_view text) {
    std::string out;
    for (char c : text) {
        const bool printable = c >= 0x20 && c < 0x7F;
        if (printable) out += c;
        else if (!out.empty() && out.back() != ' ') out += ' ';
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (out.size() > kMaxQuotedServerText) out = out.substr(0, kMaxQuotedServerText) + "...";
    return out;
}

}  // namespace

NetworkSerialPort::NetworkSerialPort(Waiter& waiter)
    : m_waiter(waiter), m_wake(std::make_unique<QTimer>()), m_purgeDeadline(std::make_unique<QTimer>()) {
    // Their timeouts need no receiver: the event loop waking is what counts.
    for (QTimer* timer : {m_wake.get(), m_purgeDeadline.get()}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
}

NetworkSerialPort::~NetworkSerialPort() { close(); }

void NetworkSerialPort::open(const std::string& device, const LineSettings& settings) {
    close();
    m_device = device;
    const ParsedPortName parsed = parseNetworkPortName(device);
    if (!parsed.problem.empty()) throw PortError(device, parsed.problem);
    m_address = parsed.address;
    m_telnet = m_address.protocol == NetworkProtocol::Rfc2217;

    m_line = settings;
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->setProxy(QNetworkProxy::NoProxy);
    // Beyond this the server waits (TCP flow control) until we read.
    m_socket->setReadBufferSize(static_cast<qint64>(kReadAheadBytes));
    QObject::connect(m_socket.get(), &QAbstractSocket::errorOccurred, m_socket.get(),
                     [this](QAbstractSocket::SocketError error) {
                         if (error == QAbstractSocket::RemoteHostClosedError) m_remoteClosed = true;
                         else if (m_socketError.empty()) m_socketError = socketErrorText(*m_socket);
                     });
    m_opening = true;
    connectToServer();
    if (!m_cancelled) {
        // Small messages go out at once rather than waiting to be joined.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (m_telnet) negotiate(settings);
        else await(kRawSettleMs, [] { return false; });
    }
    // Bytes from before this command belong to nobody.
    setAside(std::exchange(m_input, {}));
    m_opening = false;
    m_open = true;
}

void NetworkSerialPort::connectToServer() {
    m_socket->connectToHost(QString::fromStdString(m_address.host), m_address.port);
    const auto settled = [&] { return m_socket->state() == QAbstractSocket::ConnectedState || !m_socketError.empty(); };
    m_waiter.waitUntil(kConnectTimeoutMs, settled, Interrupt::OnCancel);
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        m_connectedAt = m_waiter.nowMs();
        return;
    }
    const std::string where = "cannot reach " + m_address.hostPort() + ": ";
    if (!m_socketError.empty()) fail(where + m_socketError);
    if (m_waiter.cancelRequested()) {
        m_socket->abort();
        m_cancelled = true;
        return;
    }
    fail(where + "no answer within " + seconds(kConnectTimeoutMs));
}

void NetworkSerialPort::negotiate(const LineSettings& settings) {
    using namespace telnet;
    send(m_options.opening());
    const bool agreed = await(kServerAnswerTimeoutMs, [&] {
        return m_options.weDo(kComPortOption) || m_options.refusedByServer(kComPortOption);
    });
    if (m_cancelled) return;
    const std::string raw = " (if the server's line is set up on the server, use tcp://" + m_address.hostPort() + ")";
    if (m_options.refusedByServer(kComPortOption)) fail("the server refuses RFC 2217 line settings" + raw);
    if (!agreed) fail("the server did not take up RFC 2217 within " + seconds(kServerAnswerTimeoutMs) + raw);

    const std::vector<comport::Request> requests = comport::lineRequests(settings);
    for (const comport::Request& request : requests) m_answers.erase(request.command);
    std::string wire;
    for (const comport::Request& request : requests) wire += comport::encode(request);
    send(wire);
    const auto allAnswered = [&] {
        return std::all_of(requests.begin(), requests.end(),
                           [&](const comport::Request& request) { return m_answers.count(request.command) > 0; });
    };
    const bool answered = await(kServerAnswerTimeoutMs, allAnswered);
    if (m_cancelled) return;
    if (!answered) fail("the server did not confirm the line settings within " + seconds(kServerAnswerTimeoutMs));
    for (const comport::Request& request : requests) {
        const std::string why = comport::refusal(request, {request.command, m_answers[request.command]});
        if (!why.empty()) fail(why);
    }
}

bool NetworkSerialPort::await(int ms, const std::function<bool()>& ready) {
    const bool done = m_waiter.waitUntil(ms, [&] {
        checkConnection();
        return ready();
    }, Interrupt::OnCancel);
    if (!done && m_waiter.cancelRequested()) m_cancelled = m_opening;
    return done;
}

void NetworkSerialPort::send(const std::string& wire) {
    const auto size = static_cast<qint64>(wire.size());
    if (m_socket->write(wire.data(), size) != size) fail("writing failed: " + socketErrorText(*m_socket));
    // Handed to the system now (without blocking) rather than at the next turn of the event loop.
    m_socket->flush();
}

void NetworkSerialPort::pump() {
    if (!m_socket) return;
    const QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty()) return;
    const std::string_view received(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (!m_telnet) {
        hold(received);
        return;
    }
    std::vector<telnet::Event> events;
    m_reader.feed(received, events);
    std::string replies;
    for (const telnet::Event& event : events) {
        switch (event.kind) {
        case telnet::Event::Kind::Data:
            if (m_purgePending) {
                m_receivedBytes += event.bytes.size();
                setAside(event.bytes);
            } else {
                hold(event.bytes);
            }
            break;
        case telnet::Event::Kind::Negotiation: replies += m_options.answer(event.verb, event.option); break;
        case telnet::Event::Kind::Subnegotiation:
            if (event.option != telnet::kComPortOption) break;
            if (const auto answer = comport::parseAnswer(event.bytes)) {
                m_answers[answer->command] = answer->value;
                if (answer->command == comport::kPurgeData) m_purgePending = false;
            }
            break;
        }
    }
    if (!replies.empty() && m_socket->state() == QAbstractSocket::ConnectedState) send(replies);
}

void NetworkSerialPort::hold(std::string_view bytes) {
    m_receivedBytes += bytes.size();
    m_input += bytes;
    if (m_input.size() > kMaxHeldInputBytes) m_input.erase(0, m_input.size() - kMaxHeldInputBytes);
}

std::string NetworkSerialPort::floodProblem() {
    const long long elapsedMs = std::max(0LL, m_waiter.nowMs() - m_connectedAt);
    const long long lineBytesPerSecond = std::max(1, m_line.baud / bitsPerByte(m_line));
    const auto allowed = kFloodAllowanceBytes + static_cast<std::size_t>(2 * lineBytesPerSecond * elapsedMs / 1000);
    if (m_receivedBytes <= allowed) return {};
    return "the server floods the line: it sent " + std::to_string(m_receivedBytes) + " bytes in " +
           std::to_string(elapsedMs) + " ms, more than a " + std::to_string(m_line.baud) +
           "-baud line carries (a clock answers a message with a few bytes)";
}

std::size_t NetworkSerialPort::unsentBytes() const {
    auto pending = static_cast<std::size_t>(m_socket->bytesToWrite());
#ifdef Q_OS_LINUX
    // The system's queue, the bytes not yet sent: a server that takes
    // nothing keeps them here. Those sent but not yet acknowledged are not
    // counted: a server that has nothing to say acknowledges a short message
    // up to 40 ms late (delayed ACK), and Sync would take that for a message
    // that left late.
    int queued = 0;
    if (::ioctl(static_cast<int>(m_socket->socketDescriptor()), SIOCOUTQNSD, &queued) == 0 && queued > 0)
        pending += static_cast<std::size_t>(queued);
#endif
    return pending;
}

void NetworkSerialPort::checkConnection() {
    pump();
    if (m_reader.broken()) fail("the server sent a malformed Telnet command");
    if (std::string flood = floodProblem(); !flood.empty()) fail(std::move(flood));
    if (!m_socketError.empty()) fail("the connection failed: " + m_socketError);
    if (m_remoteClosed || m_socket->state() != QAbstractSocket::ConnectedState) fail(closedReason());
}

void NetworkSerialPort::requireHealthy() {
    if (!m_open) throw PortError(m_device, "the port is not open");
    if (m_cancelled) throw PortError(m_device, "connecting was cancelled");
    checkConnection();
    if (m_purgePending && m_waiter.nowMs() - m_purgeSentAt >= kServerAnswerTimeoutMs) fail(purgeUnanswered());
}

std::string NetworkSerialPort::closedReason() const {
    std::string reason = "the server closed the connection";
    // What it sent before hanging up that nobody took as an answer: a server
    // turning a client away says why (slowly, on a busy machine, after our first message).
    if (const std::string said = quotable(m_said + m_input); !said.empty()) reason += ", saying \"" + said + "\"";
    else if (!m_wrote) reason += " (is another client using its port?)";
    return reason;
}

void NetworkSerialPort::setAside(std::string_view bytes) {
    // A server turning a second client away says why and hangs up; on a busy
    // machine its words can come after we connected and be discarded as
    // stale input before the hang-up is seen.
    m_said += bytes;
    if (m_said.size() > kMaxQuotedServerText + 1) m_said.erase(0, m_said.size() - (kMaxQuotedServerText + 1));
}

void NetworkSerialPort::fail(std::string reason) {
    // Taken by value: closing forgets what the reason may have been made from.
    close();
    throw PortError(m_device, std::move(reason));
}

void NetworkSerialPort::close() {
    m_wake->stop();
    m_purgeDeadline->stop();
    if (m_socket) {
        QObject::disconnect(m_socket.get(), nullptr, nullptr, nullptr);
        // What the system holds still goes out before the connection ends.
        if (m_socket->state() == QAbstractSocket::ConnectedState) {
            m_socket->flush();
            m_socket->disconnectFromHost();
        }
        if (m_socket->state() != QAbstractSocket::UnconnectedState) m_socket->abort();
        m_socket.reset();
    }
    m_open = m_opening = m_cancelled = m_remoteClosed = m_purgePending = m_wrote = false;
    m_socketError.clear();
    m_reader = {};
    m_options = {};
    m_answers.clear();
    m_input.clear();
    m_said.clear();
    m_lastUnsent = 0;
    m_receivedBytes = 0;
}

void NetworkSerialPort::discardOutput() { requireHealthy(); }

void NetworkSerialPort::discardInput() {
    requireHealthy();
    setAside(std::exchange(m_input, {}));
    if (!m_telnet) return;
    // Everything the server sends before its answer is stale and is dropped
    // as it comes. The answer is awaited before the message goes out: a
    // server that never gives it would hide every reply, and the message
    // would pass for unanswered by the clock.
    m_purgePending = true;
    m_purgeSentAt = m_waiter.nowMs();
    m_purgeDeadline->start(kServerAnswerTimeoutMs);
    send(comport::encode({comport::kPurgeData, std::string(1, static_cast<char>(comport::kPurgeReceiveBuffer))}));
    if (!await(kServerAnswerTimeoutMs, [&] { return !m_purgePending; }) && !m_waiter.cancelRequested())
        fail(purgeUnanswered());
}

std::string NetworkSerialPort::purgeUnanswered() const {
    return "the server did not answer the purge of its receive buffer (RFC 2217 PURGE-DATA) within " +
           seconds(kServerAnswerTimeoutMs) + "; nothing it sent could be taken as the clock's answer";
}

void NetworkSerialPort::writeAll(std::string_view bytes) {
    requireHealthy();
    send(m_telnet ? telnet::escapeData(bytes) : std::string(bytes));
    m_wrote = true;
    m_lastUnsent = unsentBytes();
    m_progressAt = m_waiter.nowMs();
}

std::size_t NetworkSerialPort::bytesToWrite() {
    requireHealthy();
    const std::size_t unsent = unsentBytes();
    if (unsent == 0) return 0;
    const long long now = m_waiter.nowMs();
    if (unsent < m_lastUnsent) m_progressAt = now;
    m_lastUnsent = unsent;
    if (now - m_progressAt >= kWriteStallMs)
        fail("the server stopped taking data (nothing went out for " + seconds(kWriteStallMs) + ")");
    // The server's acknowledgements wake nobody: look again soon.
    m_wake->start(1);
    return unsent;
}

std::size_t NetworkSerialPort::bytesAvailable() {
    requireHealthy();
    return m_input.size();
}

std::string NetworkSerialPort::readAll() {
    requireHealthy();
    return std::exchange(m_input, {});
}

}  // namespace quorlane
