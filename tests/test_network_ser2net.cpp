// The network port through a real ser2net to the clock emulator's
// pseudo-terminal, in both of its modes: telnet with RFC 2217 (our line
// settings replace the server's own, as the emulator sees on its line) and
// raw TCP (the server's settings stay), 0xFF in a message, an IPv6 literal and
// a host name, a second client, and the server going away.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "any_serial_port.h"
#include "device_emulator.h"
#include "ms_comm.h"
#include "profile.h"
#include "progress_view.h"
#include "send_with_ack.h"
#include "ser2net_server.h"
#include "temp_settings.h"
#include "waiter.h"

namespace quorlane {
namespace {

using test::Ser2net;

void ensureApplication() {
    static int argc = 1;
    static char name[] = "test_network_ser2net";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

const std::string kMessage = "<ID01><F2>\r\n";

struct Mode {
    const char* name;
    Ser2net::Mode mode;
};
const Mode kModes[] = {{"rfc2217", Ser2net::Mode::Rfc2217}, {"raw", Ser2net::Mode::Raw}};

class NetworkSer2netTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(); }

    void open(const std::string& url, const std::string& line = "9600,N,8,1") {
        comm.setDeviceOverride(url);
        comm.SetSettings(line);
        comm.SetPortOpen(true);
    }
    bool send(const std::string& message = kMessage) {
        return SendWithAck(comm, waiter, progress, LinkTiming::read(profile), message, true);
    }
    std::string sendError(const std::string& message = kMessage) {
        try {
            send(message);
        } catch (const PortError& error) {
            return error.what();
        }
        ADD_FAILURE() << "sent";
        return {};
    }

    test::TempSettings settings{"[Send]\nDelay=2000\nCharDelay=20\n"};
    Profile profile{settings.path()};
    EventLoopWaiter waiter;
    AnySerialPort port{waiter};
    CMSComm comm{port, profile};
    NullProgressView progress;
};

TEST_F(NetworkSer2netTest, BothModesCarryTheMessageItsAnswerAndTheLineSettings) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        PtyDevice device;
        // Over RFC 2217 the server starts the line as set here, wrongly for
        // the clock: our settings must replace these on the device's line.
        const bool rfc2217 = mode.mode == Ser2net::Mode::Rfc2217;
        Ser2net server({mode.mode, device.path(), rfc2217 ? "1200n82,rtscts" : "9600n81"});
        open(server.url());
        EXPECT_TRUE(send());
        EXPECT_TRUE(send("<ID01><Z01>caf\xe9 \xff\r\n"));  // a legacy code page name with 0xFF in it
        comm.SetPortOpen(false);
        EXPECT_EQ(device.messages(), (std::vector<std::string>{"<ID01><F2>", "<ID01><Z01>caf\xe9 \xff"}));
        EXPECT_EQ(device.lineDifferences(), std::vector<std::string>{});
    }
}

TEST_F(NetworkSer2netTest, AServerWithoutChardelayPassesAPacedAnswerOnByteByByte) {
    // The configuration the README gives for the quickest Send, against a
    // clock that answers at the line's speed.
    EmulatorOptions paced;
    paced.paced = true;
    PtyDevice device(paced);
    Ser2net server({Ser2net::Mode::Rfc2217, device.path(), "9600n81", "127.0.0.1", false, true});
    open(server.url());
    EXPECT_TRUE(send());
    EXPECT_TRUE(send());
    comm.SetPortOpen(false);
    EXPECT_EQ(device.messages().size(), 2u);
    EXPECT_EQ(device.lineDifferences(), std::vector<std::string>{});
}

TEST_F(NetworkSer2netTest, RawModeLeavesTheLineAsTheServerSetsIt) {
    PtyDevice device;
    Ser2net server({Ser2net::Mode::Raw, device.path(), "4800n81"});
    open(server.url());
    EXPECT_TRUE(send());
    comm.SetPortOpen(false);
    EXPECT_EQ(device.lineDifferences(), std::vector<std::string>{"speed 4800 baud, expected 9600"});
}

TEST_F(NetworkSer2netTest, AnotherSpeedIsSetOnTheServersLine) {
    EmulatorOptions expect19200;
    expect19200.baud = 19200;
    PtyDevice device(expect19200);
    Ser2net server({Ser2net::Mode::Rfc2217, device.path(), "9600n81"});
    open(server.url(), "19200,N,8,1");
    EXPECT_TRUE(send());
    comm.SetPortOpen(false);
    EXPECT_EQ(device.lineDifferences(), std::vector<std::string>{});
}

TEST_F(NetworkSer2netTest, Ipv6LiteralAndHostName) {
    PtyDevice device;
    {
        Ser2net server({Ser2net::Mode::Rfc2217, device.path(), "9600n81", "::1"});
        EXPECT_EQ(server.url(), "rfc2217://[::1]:" + std::to_string(server.port()));
        open(server.url());
        EXPECT_TRUE(send());
        comm.SetPortOpen(false);
    }
    Ser2net server({Ser2net::Mode::Raw, device.path(), "9600n81", "127.0.0.1"});
    open("tcp://localhost:" + std::to_string(server.port()));
    EXPECT_TRUE(send());
    comm.SetPortOpen(false);
    EXPECT_EQ(device.messages().size(), 2u);
}

TEST_F(NetworkSer2netTest, SecondClientIsTurnedAwayInTheServersWords) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        PtyDevice device;
        Ser2net server({mode.mode, device.path()});
        open(server.url());
        // Turned away at once, or (on a busy machine, a raw server being
        // slow to say so) when the message has gone out: never "finished".
        AnySerialPort second(waiter);
        CMSComm secondComm(second, profile);
        secondComm.setDeviceOverride(server.url());
        try {
            secondComm.SetPortOpen(true);
            SendWithAck(secondComm, waiter, progress, LinkTiming::read(profile), kMessage, false);
            ADD_FAILURE() << "a second client got the port";
        } catch (const PortError& error) {
            EXPECT_EQ(std::string(error.what()),
                      server.url() + ": the server closed the connection, saying \"Port already in use\"");
        }
        // The first keeps the port.
        EXPECT_TRUE(send());
        comm.SetPortOpen(false);
    }
}

TEST_F(NetworkSer2netTest, RawServerSlowToTurnUsAwayIsStillReported) {
    PtyDevice device;
    Ser2net server({Ser2net::Mode::Raw, device.path()});
    open(server.url());
    // The system takes the connection and the message while ser2net is held
    // up; it turns us away only after the message has gone out.
    server.pause();
    QTimer::singleShot(60, [&] { server.resume(); });
    AnySerialPort second(waiter);
    CMSComm secondComm(second, profile);
    secondComm.setDeviceOverride(server.url());
    secondComm.SetPortOpen(true);
    try {
        SendWithAck(secondComm, waiter, progress, LinkTiming::read(profile), kMessage, false);
        ADD_FAILURE() << "reported finished";
    } catch (const PortError& error) {
        EXPECT_EQ(std::string(error.what()),
                  server.url() + ": the server closed the connection, saying \"Port already in use\"");
    }
    server.resume();
    EXPECT_EQ(device.messages(), std::vector<std::string>{});
}

TEST_F(NetworkSer2netTest, ServerGoneIsAPortErrorNotAHang) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        PtyDevice device;
        Ser2net server({mode.mode, device.path()});
        open(server.url());
        EXPECT_TRUE(send());
        server.kill();
        EXPECT_EQ(sendError(), server.url() + ": the server closed the connection");
        EXPECT_FALSE(comm.GetPortOpen());
    }
}

}  // namespace
}  // namespace quorlane
