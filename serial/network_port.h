#pragma once
// A serial port on a network serial server (ser2net, a commercial device
// server), reached over TCP: Telnet with the COM-PORT-OPTION (rfc2217://),
// which sets the server's line as a local port is set, or raw TCP (tcp://),
// where the line is set up on the server. Its bytes move while the event loop
// runs; every wait goes through the command's waiter and has a bound, so a
// server that cannot be reached, refuses, is held by another client or goes
// away ends the command with a PortError, never a hang.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "port.h"
#include "port_name.h"
#include "telnet.h"

class QTcpSocket;
class QTimer;

namespace quorlane {

class Waiter;

// Name lookup and connecting together.
inline constexpr int kConnectTimeoutMs = 5000;
// Each answer the server owes: agreeing to RFC 2217, the line settings, a purge.
inline constexpr int kServerAnswerTimeoutMs = 3000;
// The server takes none of our bytes for this long: it is stuck or gone.
inline constexpr int kWriteStallMs = 2000;
// A raw server that turns a client away (its port is held) closes at once;
// the connection is watched this long before it counts as made. (Turned away
// later, the first message finds the connection closed.)
inline constexpr int kRawSettleMs = 20;
// The longest text of the server's quoted in a message.
inline constexpr std::size_t kMaxQuotedServerText = 120;
// A clock answers a message with a few bytes. Received bytes nobody has read
// yet are held up to this many (older ones are dropped: they answer nothing
// still asked), and the connection reads no further ahead than a few times
// that, so a server that floods the line costs little memory.
inline constexpr std::size_t kMaxHeldInputBytes = 4096;
inline constexpr std::size_t kReadAheadBytes = 4 * kMaxHeldInputBytes;
// A serial line carries at most its speed. A server that sends more than
// twice that since the connection was made, beyond this many bytes, is not
// passing on a clock's line: it floods it, and the port fails saying so.
inline constexpr std::size_t kFloodAllowanceBytes = 4096;

class NetworkSerialPort final : public SerialPort {
public:
    explicit NetworkSerialPort(Waiter& waiter);
    ~NetworkSerialPort() override;
    NetworkSerialPort(const NetworkSerialPort&) = delete;
    NetworkSerialPort& operator=(const NetworkSerialPort&) = delete;

    // Connects to the URL `device` names and, for rfc2217://, sets the line.
    // A cancel request while this waits ends it: the port then counts as open
    // but refuses all traffic, and the command, seeing the request, sends nothing.
    void open(const std::string& device, const LineSettings& settings) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    // Bytes handed to the connection cannot be taken back; a message has
    // left for the server before the next is written, so none are left.
    void discardOutput() override;
    // Drops what was received; over RFC 2217 the server is asked to purge
    // what it holds for us too, and what comes before its answer is dropped.
    // The answer is awaited (kServerAnswerTimeoutMs); without it the port fails.
    void discardInput() override;
    void writeAll(std::string_view bytes) override;
    // Bytes not yet sent on the network (held by us or the system).
    std::size_t bytesToWrite() override;
    std::size_t bytesAvailable() override;
    std::string readAll() override;

private:
    void connectToServer();
    void negotiate(const LineSettings& settings);
    // Waits at most `ms` for `ready`, the connection checked at every look;
    // false on timeout or a cancel request.
    bool await(int ms, const std::function<bool()>& ready);
    void send(const std::string& wire);
    // Takes what the server sent: data kept, negotiations answered, answers noted.
    void pump();
    std::size_t unsentBytes() const;
    // Throws (closing the port) when the connection has failed or closed.
    void checkConnection();
    void requireHealthy();
    std::string closedReason() const;
    // Why the server's data is more than its line carries, or empty.
    std::string floodProblem();
    // Takes received data bytes into the held input, within its bound.
    void hold(std::string_view bytes);
    std::string purgeUnanswered() const;
    // Keeps the last of `bytes` that are set aside unanswered (from before a
    // command, or dropped as stale), so a server that then hangs up is quoted.
    void setAside(std::string_view bytes);
    [[noreturn]] void fail(std::string reason);

    Waiter& m_waiter;
    std::unique_ptr<QTcpSocket> m_socket;
    std::unique_ptr<QTimer> m_wake;
    std::unique_ptr<QTimer> m_purgeDeadline;
    std::string m_device;
    NetworkAddress m_address;
    bool m_telnet = false;
    bool m_open = false;
    bool m_opening = false;
    bool m_cancelled = false;
    std::string m_socketError;  // what the connection reported, empty while it is well
    bool m_remoteClosed = false;
    telnet::StreamReader m_reader;
    telnet::OptionAgreement m_options;
    std::map<unsigned char, std::string> m_answers;  // the server's answers by request
    bool m_purgePending = false;  // what comes until the server answers the purge is stale
    long long m_purgeSentAt = 0;
    std::string m_input;
    LineSettings m_line;
    long long m_connectedAt = 0;      // when the connection was made (waiter milliseconds)
    std::size_t m_receivedBytes = 0;  // data bytes received since then, held, set aside or dropped
    bool m_wrote = false;  // whether a message has gone out on this connection
    std::string m_said;    // the latest bytes nobody took as an answer, quoted should the server hang up
    std::size_t m_lastUnsent = 0;
    long long m_progressAt = 0;
};

}  // namespace quorlane
