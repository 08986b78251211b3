// The network port against servers scripted byte for byte on loopback: what
// it asks of an RFC 2217 server and how it takes the answers (agreement,
// refusal, silence, a purge), the escaping of 0xFF both ways, a raw server,
// and the bounds that end every wait: connecting, answers, writing, cancel.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

#include "any_serial_port.h"
#include "network_port.h"
#include "waiter.h"

namespace quorlane {
namespace {

// Qt's sockets and timers need an application object. One is made only if none exists yet, and it
// stays alive for the rest of the process.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "test_network_port";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// Each value is cast to char, so values such as 255 become single raw bytes.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

std::string negotiation(int verb, int option) { return bytes({255, verb, option}); }
// IAC SB COM-PORT-OPTION code value IAC SE (values here hold no 0xFF).
std::string comPort(int code, const std::string& value) { return bytes({255, 250, 44, code}) + value + bytes({255, 240}); }

const std::string kWillComPort = negotiation(251, 44);
const std::string kDoComPort = negotiation(253, 44);
// The speed as four bytes, most significant first: 0x25 * 256 + 0x80 = 9600.
const std::string kSpeed9600 = bytes({0, 0, 0x25, 0x80});
const std::string kPurgeRequest = comPort(12, bytes({1}));

// Answers each line request with the value asked for, as a server that takes them does.
struct Rule {
    std::string when;   // once these bytes have arrived...
    std::string reply;  // ...these go back, once
    // Marked once the reply has gone, so each rule answers at most once.
    bool fired = false;
};
// Each request with code n is answered with code n + 100 and the same value, for example speed
// code 1 answered by code 101 with 9600.
std::vector<Rule> agreeingRules() {
    return {{kWillComPort, kDoComPort},
            {comPort(1, kSpeed9600), comPort(101, kSpeed9600)},
            {comPort(2, bytes({8})), comPort(102, bytes({8}))},
            {comPort(3, bytes({1})), comPort(103, bytes({1}))},
            {comPort(4, bytes({1})), comPort(104, bytes({1}))},
            {comPort(5, bytes({1})), comPort(105, bytes({1}))}};
}

// A server on loopback that replies by rules, in the test's own thread: it
// runs while the port's waits run the event loop.
class ScriptedServer {
public:
    // Listening on port 0 lets the system choose a free port, which url() reads back. Only the
    // most recent connection is kept as the client.
    explicit ScriptedServer(std::vector<Rule> rules = agreeingRules()) : rules(std::move(rules)) {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            m_client = m_server.nextPendingConnection();
            QObject::connect(m_client, &QTcpSocket::readyRead, [this] { take(); });
        });
    }
    std::string url(const char* scheme = "rfc2217") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_server.serverPort());
    }
    // Needs a connected client; before the port connects m_client is null.
    void send(const std::string& wire) {
        m_client->write(wire.data(), static_cast<qint64>(wire.size()));
        m_client->flush();
    }
    std::vector<Rule> rules;
    std::string received;

private:
    // Rules are matched against everything received so far, not just this read, so a request split
    // across reads still triggers its reply. Rules that match in the same read reply in vector
    // order.
    void take() {
        received += m_client->readAll().toStdString();
        for (Rule& rule : rules) {
            if (rule.fired || received.find(rule.when) == std::string::npos) continue;
            rule.fired = true;
            send(rule.reply);
        }
    }
    QTcpServer m_server;
    QTcpSocket* m_client = nullptr;
};

// A port that listens but never accepts: the system completes connections
// and takes bytes until its buffer is full, and nothing ever answers.
class DeafListener {
public:
    // Binds loopback on a system-chosen port and reads the number back with getsockname. Because
    // accept is never called, connects succeed but no byte is ever sent back.
    DeafListener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(m_fd, 4);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
    }
    // Closing releases the port number, which UnreachableServerIsNamed relies on to get a port
    // nobody listens on.
    ~DeafListener() { ::close(m_fd); }
    std::string url(const char* scheme) const { return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_port); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

class NetworkPortTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(); }

    // Returns the error text from a failed open, after checking that the error names the URL and
    // the port stayed closed. A successful open is recorded as a failure and yields an empty
    // string.
    std::string openError(const std::string& url) {
        try {
            port.open(url, LineSettings{});
        } catch (const PortError& error) {
            EXPECT_EQ(error.device(), url);
            EXPECT_FALSE(port.isOpen());
            return error.what();
        }
        ADD_FAILURE() << "opened " << url;
        return {};
    }
    // Runs the event loop until the server has `count` bytes or a second has passed.
    void settle(const std::function<bool()>& done) { waiter.waitUntil(2000, done, Interrupt::Never); }

    // Declared before the port so it is built first and destroyed last, outliving the port that
    // holds it.
    EventLoopWaiter waiter;
    NetworkSerialPort port{waiter};
};

TEST_F(NetworkPortTest, AgreeingServerGetsTheLineSettingsAndEscapedData) {
    ScriptedServer server;
    port.open(server.url(), LineSettings{});
    ASSERT_TRUE(port.isOpen());
    // After the opening negotiation, the settings requests go out in code order 1 to 5. They carry
    // what a default LineSettings gives: speed 9600, then the one-byte values 8, 1, 1, 1.
    EXPECT_EQ(server.received, bytes({255, 251, 0, 255, 251, 3}) + kWillComPort + bytes({255, 253, 0, 255, 253, 3}) +
                                   comPort(1, kSpeed9600) + comPort(2, bytes({8})) + comPort(3, bytes({1})) +
                                   comPort(4, bytes({1})) + comPort(5, bytes({1})));

    const std::size_t before = server.received.size();
    // Nine bytes are written; the 0xFF goes out doubled, so 10 arrive.
    port.writeAll("<ID01>\xff\r\n");
    settle([&] { return server.received.size() >= before + 10; });
    EXPECT_EQ(server.received.substr(before), "<ID01>\xff\xff\r\n");
    waiter.waitUntil(2000, [&] { return port.bytesToWrite() == 0; }, Interrupt::Never);
    EXPECT_EQ(port.bytesToWrite(), 0u);

    // The doubled 0xFF comes back as one byte, and the code-107 subnegotiation is removed from the
    // data. That leaves 9 + 1 + 2 = 12 readable bytes.
    server.send("<ID01>ACK\xff\xff" + comPort(107, bytes({0})) + "\r\n");
    settle([&] { return port.bytesAvailable() >= 12; });
    EXPECT_EQ(port.readAll(), "<ID01>ACK\xff\r\n");
}

TEST_F(NetworkPortTest, PurgeDropsWhatCameBeforeTheServersAnswer) {
    std::vector<Rule> rules = agreeingRules();
    // Both "late answer" and the earlier "old" come before the code-112 answer to the purge, so
    // only the 5 bytes of "fresh" must remain.
    rules.push_back({kPurgeRequest, "late answer" + comPort(112, bytes({1})) + "fresh"});
    ScriptedServer server(rules);
    port.open(server.url(), LineSettings{});
    server.send("old");
    settle([&] { return port.bytesAvailable() == 3; });
    port.discardInput();
    settle([&] { return port.bytesAvailable() == 5; });
    EXPECT_NE(server.received.find(kPurgeRequest), std::string::npos);
    EXPECT_EQ(port.readAll(), "fresh");
}

TEST_F(NetworkPortTest, PurgeThatIsNeverAnsweredEndsTheCommand) {
    ScriptedServer server;  // takes the settings, ignores the purge
    port.open(server.url(), LineSettings{});
    server.send("<ID01>ACK\r\n");  // set aside: it comes before any answer to the purge
    try {
        // The purge waits for the server's answer; after 3 s with none it throws and closes the
        // port.
        port.discardInput();
        ADD_FAILURE() << "the purge passed for answered";
    } catch (const PortError& error) {
        EXPECT_EQ(std::string(error.what()),
                  server.url() + ": the server did not answer the purge of its receive buffer (RFC 2217 PURGE-DATA) "
                                 "within 3 s; nothing it sent could be taken as the clock's answer");
    }
    EXPECT_FALSE(port.isOpen());
}

TEST_F(NetworkPortTest, FloodIsHeldWithinItsBoundAndEndsTheCommand) {
    ScriptedServer server;
    port.open(server.url("tcp"), LineSettings{});
    // 64 KiB in one burst on a 9600-baud line is far more than the line could carry in that time.
    const std::string chunk(64 * 1024, 'x');
    server.send(chunk);
    try {
        // The flood check throws from inside the wait, so reaching the next line means it was
        // never detected.
        waiter.waitUntil(5000, [&] { return port.bytesAvailable() > kMaxHeldInputBytes; }, Interrupt::Never);
        ADD_FAILURE() << "the flood went unnoticed";
    } catch (const PortError& error) {
        const std::string text = error.what();
        EXPECT_EQ(text.rfind(server.url("tcp") + ": the server floods the line: it sent ", 0), 0u) << text;
        EXPECT_NE(text.find("more than a 9600-baud line carries (a clock answers a message with a few bytes)"),
                  std::string::npos) << text;
    }
    EXPECT_FALSE(port.isOpen());
}

TEST_F(NetworkPortTest, DataWithinWhatTheLineCarriesIsHeldUpToItsBound) {
    ScriptedServer server;
    // At 115200 baud, 3000 bytes a second is within what the line carries. Going over the bound
    // therefore drops the oldest bytes instead of raising an error, and the last 3000 held bytes
    // are all 'b'.
    port.open(server.url("tcp"), LineSettings{115200, 'N', 8, 1});
    server.send(std::string(3000, 'a'));
    settle([&] { return port.bytesAvailable() >= 3000; });
    // More than the bound, unread, but no more than the line carries in the time: the oldest go.
    waiter.sleep(1000);
    server.send(std::string(3000, 'b'));
    settle([&] { return port.bytesAvailable() >= kMaxHeldInputBytes; });
    const std::string held = port.readAll();
    EXPECT_EQ(held.size(), kMaxHeldInputBytes);
    EXPECT_EQ(held.substr(held.size() - 3000), std::string(3000, 'b'));
}

TEST_F(NetworkPortTest, ServerThatDoesNotTakeTheSettingsIsReported) {
    ScriptedServer refusingSpeed([] {
        std::vector<Rule> rules = agreeingRules();
        // 0x12C0 = 18 * 256 + 192 = 4800, so the server reports a different speed from the 9600
        // asked for.
        rules[1].reply = comPort(101, bytes({0, 0, 0x12, 0xC0}));
        return rules;
    }());
    EXPECT_EQ(openError(refusingSpeed.url()),
              refusingSpeed.url() + ": the server refuses the speed 9600 (it set the speed 4800)");

    ScriptedServer refusingOption({{kWillComPort, negotiation(254, 44)}});
    const std::string hostPort = refusingOption.url().substr(10);
    EXPECT_EQ(openError(refusingOption.url()),
              refusingOption.url() +
                  ": the server refuses RFC 2217 line settings (if the server's line is set up on the server, use tcp://" +
                  hostPort + ")");

    // Agrees to the option but never answers any settings request, so the open ends at the 3 s
    // bound.
    ScriptedServer silentAfterAgreeing({{kWillComPort, kDoComPort}});
    EXPECT_EQ(openError(silentAfterAgreeing.url()),
              silentAfterAgreeing.url() + ": the server did not confirm the line settings within 3 s");
}

TEST_F(NetworkPortTest, RawServerNamedAsRfc2217IsGivenUpAfterTheBound) {
    // The connection completes but nothing answers the option request, so open gives up after 3 s.
    DeafListener raw;
    EXPECT_EQ(openError(raw.url("rfc2217")),
              raw.url("rfc2217") + ": the server did not take up RFC 2217 within 3 s (if the server's line is set up "
                                   "on the server, use tcp://127.0.0.1:" + std::to_string(raw.port()) + ")");
}

TEST_F(NetworkPortTest, ServerThatStopsTakingDataEndsTheWrite) {
    DeafListener full;
    port.open(full.url("tcp"), LineSettings{});
    // More than the system buffers on both sides hold, so most of it stays.
    port.writeAll(std::string(32 << 20, 'x'));
    try {
        // Ends well before the 10 s wait, since 2 s with nothing going out is enough to throw.
        waiter.waitUntil(10000, [&] { return port.bytesToWrite() == 0; }, Interrupt::Never);
        ADD_FAILURE() << "the write ended";
    } catch (const PortError& error) {
        EXPECT_EQ(std::string(error.what()), full.url("tcp") + ": the server stopped taking data (nothing went out for 2 s)");
    }
    EXPECT_FALSE(port.isOpen());
}

TEST_F(NetworkPortTest, MalformedTelnetFromTheServerEndsTheCommand) {
    ScriptedServer server;
    port.open(server.url(), LineSettings{});
    // A subnegotiation is opened but never closed, followed by 300 plain bytes. The port reports a
    // malformed command instead of buffering them as data.
    server.send(bytes({255, 250, 44}) + std::string(300, 'x'));
    try {
        waiter.waitUntil(2000, [&] { return port.bytesAvailable() > 0; }, Interrupt::Never);
        ADD_FAILURE() << "took the bytes";
    } catch (const PortError& error) {
        EXPECT_EQ(std::string(error.what()), server.url() + ": the server sent a malformed Telnet command");
    }
}

TEST_F(NetworkPortTest, CancelWhileConnectingSendsNothing) {
    DeafListener silent;
    // The cancel comes 100 ms in, well before the 3 s bound on the silent server. Open returns
    // without throwing and the port still counts as open.
    QTimer::singleShot(100, [&] { waiter.requestCancel(); });
    port.open(silent.url("rfc2217"), LineSettings{});
    // The command sees the request and stops; the port refuses any traffic meanwhile.
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(waiter.cancelRequested());
    try {
        port.writeAll("<ID01><F2>\r\n");
        ADD_FAILURE() << "wrote after the cancel";
    } catch (const PortError& error) {
        EXPECT_EQ(std::string(error.what()), silent.url("rfc2217") + ": connecting was cancelled");
    }
    // After a cancel the port still has to be closed explicitly.
    port.close();
    EXPECT_FALSE(port.isOpen());
}

TEST_F(NetworkPortTest, UnreachableServerIsNamed) {
    int free = 0;
    {
        // Leaving this scope closes the listener, so connecting to the saved port number is
        // refused.
        DeafListener probe;  // a port nothing listens on once it is closed
        free = probe.port();
    }
    for (const char* scheme : {"rfc2217", "tcp"}) {
        const std::string url = std::string(scheme) + "://127.0.0.1:" + std::to_string(free);
        EXPECT_EQ(openError(url), url + ": cannot reach 127.0.0.1:" + std::to_string(free) + ": connection refused");
    }
    const std::string nowhere = "tcp://quorlane-no-such-host.invalid:2001";
    // Only the prefix is checked; the text after it comes from the system's name lookup. The
    // .invalid domain never resolves.
    EXPECT_EQ(openError(nowhere).rfind(nowhere + ": cannot reach quorlane-no-such-host.invalid:2001: ", 0), 0u);
}

TEST_F(NetworkPortTest, BadAddressIsRefusedBeforeConnecting) {
    // The address is checked when it is parsed, so a missing port number fails before any
    // connection is tried.
    AnySerialPort any(waiter);
    try {
        any.open("rfc2217://clock-box", LineSettings{});
        ADD_FAILURE() << "opened";
    } catch (const PortError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "rfc2217://clock-box: the port number is missing (e.g. rfc2217://192.168.1.20:2001)");
    }
    EXPECT_FALSE(any.isOpen());
}

}  // namespace
}  // namespace quorlane
