// The real quorlane-cli reaching the clock emulator through a real ser2net:
// Send, Sync and a format change over RFC 2217 and raw TCP, named by --device
// or by [Ports], and the failures that end a command with exit status 3 and
// a message: nothing listening, the server killed mid-Send, a second client.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "cli.h"
#include "cli_program.h"
#include "device_emulator.h"
#include "line_server.h"
#include "ser2net_server.h"
#include "temp_settings.h"

namespace quorlane {
namespace {

using test::LineServer;
using test::Ser2net;

const std::string kTwoCities =
    "[City]\nName=Paris,Rome\nDisplay=Rome,Paris\n"
    "[Paris]\nAttr=+010010100\nRule=14002010040090200\n2007=0325010010280200\n"
    "[Rome]\nAttr=+010000000\n"
    "[Send]\nDelay=1000\nCharDelay=20\n";

using ProgramResult = test::CliRun;

// Starts the program with `args` (one word each), its output going to files in the test's folder.
pid_t start(const test::TempSettings& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {QUORLANE_CLI_PATH, "--settings", dir.path().string()});
    return test::startProgram(std::move(args), dir.dir() / "run");
}

ProgramResult finish(const test::TempSettings& dir, pid_t pid) { return test::finishProgram(pid, dir.dir() / "run"); }

ProgramResult runProgram(const test::TempSettings& dir, std::vector<std::string> args) {
    return finish(dir, start(dir, std::move(args)));
}

// A client holding the server's port: a plain connection.
class Holder {
public:
    explicit Holder(std::uint16_t port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ADD_FAILURE() << "cannot connect";
    }
    ~Holder() { ::close(m_fd); }

private:
    int m_fd = -1;
};

TEST(CliNetwork, SendSyncAndFormatInBothModes) {
    struct Case {
        Ser2net::Mode mode;
        bool byPortsSection;  // else --device
    };
    for (const Case& c : {Case{Ser2net::Mode::Rfc2217, false}, Case{Ser2net::Mode::Raw, true}}) {
        SCOPED_TRACE(c.byPortsSection ? "raw, [Ports]" : "rfc2217, --device");
        PtyDevice device;
        const bool rfc2217 = c.mode == Ser2net::Mode::Rfc2217;
        Ser2net server({c.mode, device.path(), rfc2217 ? "2400n82,rtscts" : "9600n81"});
        test::TempSettings dir(kTwoCities + (c.byPortsSection ? "[Ports]\nCOM1=" + server.url() + "\n" : ""));
        std::vector<std::string> port = c.byPortsSection ? std::vector<std::string>{}
                                                         : std::vector<std::string>{"--device", server.url()};
        const auto with = [&](std::vector<std::string> command) {
            command.insert(command.begin(), port.begin(), port.end());
            return command;
        };

        ProgramResult send = runProgram(dir, with({"send"}));
        EXPECT_EQ(send.status, kExitOk) << send.err;
        EXPECT_EQ(send.out, "Quorlane Sending Success!\n");
        EXPECT_EQ(device.messages().size(), 21u);

        ProgramResult sync = runProgram(dir, with({"sync"}));
        EXPECT_EQ(sync.status, kExitOk) << sync.err;
        EXPECT_EQ(sync.out, "Sync Clock Finished!\n");
        ASSERT_EQ(device.messages().size(), 22u);
        EXPECT_EQ(device.messages().back().substr(0, 2), "<T");

        ProgramResult format = runProgram(dir, with({"format", "24"}));
        EXPECT_EQ(format.status, kExitOk) << format.err;
        EXPECT_EQ(device.messages().back(), "<ID00><H2>");
        EXPECT_EQ(device.lineDifferences(), std::vector<std::string>{});  // 9600,N,8,1 without handshaking
    }
}

TEST(CliNetwork, NothingListeningExitsThree) {
    PtyDevice device;
    std::uint16_t port = 0;
    {
        Ser2net gone({Ser2net::Mode::Rfc2217, device.path()});
        port = gone.port();
    }
    test::TempSettings dir(kTwoCities);
    const std::string url = "rfc2217://127.0.0.1:" + std::to_string(port);
    ProgramResult sync = runProgram(dir, {"--device", url, "sync"});
    EXPECT_EQ(sync.status, kExitPort);
    EXPECT_NE(sync.err.find(url + ": cannot reach 127.0.0.1:" + std::to_string(port) + ": connection refused"),
              std::string::npos) << sync.err;
    EXPECT_EQ(sync.out, "");
}

TEST(CliNetwork, BadAddressExitsThreeSayingWhatIsWrong) {
    test::TempSettings dir(kTwoCities + "[Ports]\nCOM1=tcp://[::1]\n");
    ProgramResult sync = runProgram(dir, {"sync"});
    EXPECT_EQ(sync.status, kExitPort);
    EXPECT_NE(sync.err.find("tcp://[::1]: the port number is missing"), std::string::npos) << sync.err;
}

TEST(CliNetwork, ServerKilledMidSendExitsThree) {
    PtyDevice device;
    Ser2net server({Ser2net::Mode::Rfc2217, device.path()});
    test::TempSettings dir(kTwoCities);
    const pid_t pid = start(dir, {"--device", server.url(), "send"});
    // Some messages have got through: the Send is under way.
    for (int i = 0; i < 1000 && device.messages().size() < 3; ++i) ::usleep(10000);
    server.kill();
    ProgramResult send = finish(dir, pid);
    EXPECT_EQ(send.status, kExitPort) << send.err;
    EXPECT_NE(send.err.find(server.url() + ": the server closed the connection"), std::string::npos) << send.err;
    EXPECT_LT(device.messages().size(), 21u);
    EXPECT_EQ(dir.read(), kTwoCities);
}

TEST(CliNetwork, SecondClientExitsThreeInTheServersWords) {
    PtyDevice device;
    Ser2net server({Ser2net::Mode::Raw, device.path()});
    test::TempSettings dir(kTwoCities);
    Holder first(server.port());
    ProgramResult sync = runProgram(dir, {"--device", server.url(), "sync"});
    EXPECT_EQ(sync.status, kExitPort);
    EXPECT_NE(sync.err.find(server.url() + ": the server closed the connection, saying \"Port already in use\""),
              std::string::npos) << sync.err;
    EXPECT_EQ(device.messages(), std::vector<std::string>{});
}

// A server that floods the line: what is held stays bounded, and the command
// fails saying so rather than setting the clock seconds late.
TEST(CliNetwork, FloodingServerEndsTheCommandSayingSo) {
    for (const bool rfc2217 : {true, false}) {
        for (const char* command : {"sync", "send"}) {
            SCOPED_TRACE(std::string(rfc2217 ? "rfc2217 " : "tcp ") + command);
            LineServer server({.rfc2217 = rfc2217, .flood = true, .acknowledge = true});
            test::TempSettings dir(kTwoCities);
            const ProgramResult run = runProgram(dir, {"--device", server.url(), command});
            EXPECT_EQ(run.status, kExitPort) << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_NE(run.err.find(server.url() + ": the server floods the line: it sent "), std::string::npos)
                << run.err;
            EXPECT_EQ(server.timeSets().size(), 0u);
        }
    }
}

TEST(CliNetwork, ServerThatNeverAnswersThePurgeIsSaidToBeIt) {
    LineServer server({.answerPurge = false, .acknowledge = true});
    test::TempSettings dir(kTwoCities);
    const ProgramResult send = runProgram(dir, {"--device", server.url(), "send"});
    EXPECT_EQ(send.status, kExitPort) << send.err;
    EXPECT_NE(send.err.find(server.url() + ": the server did not answer the purge of its receive buffer (RFC 2217 "
                                           "PURGE-DATA) within 3 s"),
              std::string::npos)
        << send.err;
    EXPECT_EQ(send.err.find("not acknowledged"), std::string::npos) << send.err;
    EXPECT_EQ(send.out, "");
    // The message waits for the answer: none went out.
    EXPECT_EQ(server.received(), "");
}

TEST(CliNetwork, EchoingServerIsNotAClockThatAcknowledges) {
    LineServer server({.rfc2217 = false, .echo = true});
    test::TempSettings dir(kTwoCities);
    const ProgramResult send = runProgram(dir, {"--device", server.url(), "send"});
    EXPECT_EQ(send.status, kExitNotAcknowledged) << send.err;
    EXPECT_EQ(send.out, "Error occur between sending!\n");
    EXPECT_NE(send.err.find("Clear Memory: the line echoes: the message itself came back, not its acknowledgement"),
              std::string::npos)
        << send.err;
}

TEST(CliNetwork, UserAndPasswordAreRefusedWithoutRepeatingThePassword) {
    test::TempSettings dir(kTwoCities);
    const ProgramResult sync = runProgram(dir, {"--device", "rfc2217://user:s3cret@clock-box:2001", "sync"});
    EXPECT_EQ(sync.status, kExitPort);
    EXPECT_NE(sync.err.find("rfc2217://user:***@clock-box:2001: a user name or password is not taken in a network "
                            "port's address"),
              std::string::npos)
        << sync.err;
    EXPECT_EQ(sync.err.find("s3cret"), std::string::npos) << sync.err;
    EXPECT_EQ(sync.err.find("IPv6"), std::string::npos) << sync.err;
}

}  // namespace
}  // namespace quorlane
