// The real port over a pseudo-terminal with the clock emulator on the other
// side: acknowledgement, late answers matched to their message, silence,
// chatter, a pulled cable, a missing or busy device, and the line settings
// the port puts on the line, all through the same calls the commands make.
// Where a result depends on a reply arriving in time, the waits leave a
// second or more to spare, so a loaded machine gives the same result.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>

#include "device_emulator.h"
#include "ms_comm.h"
#include "profile.h"
#include "progress_view.h"
#include "qt_serial_port.h"
#include "send_with_ack.h"
#include "temp_settings.h"
#include "waiter.h"

namespace quorlane {
namespace {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "test_serial_pty";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

const std::string kMessage = "<ID01><F2>\r\n";

class SerialPtyTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(); }

    // Settings naming `device` as COM1.
    void configure(const std::string& device, const std::string& send) {
        settings.write("[Ports]\nCOM1=" + device + "\n[Send]\n" + send);
    }
    void open(const std::string& device, const std::string& send = "Delay=2000\nCharDelay=20\n",
              const std::string& line = "9600,N,8,1") {
        configure(device, send);
        comm.SetCommPort(1);
        comm.SetSettings(line);
        comm.SetPortOpen(true);
    }
    bool send(bool waitForAck = true) {
        return SendWithAck(comm, waiter, progress, LinkTiming::read(profile), kMessage, waitForAck);
    }
    PortError openError(const std::string& device) {
        try {
            open(device);
        } catch (const PortError& error) {
            return error;
        }
        ADD_FAILURE() << "opened " << device;
        return PortError(device, "");
    }

    test::TempSettings settings;
    Profile profile{settings.path()};
    QtSerialPort port;
    CMSComm comm{port, profile};
    EventLoopWaiter waiter;
    NullProgressView progress;
};

TEST_F(SerialPtyTest, EmulatorAcknowledges) {
    PtyDevice device;
    open(device.path());
    EXPECT_TRUE(send());
    comm.SetPortOpen(false);
    EXPECT_EQ(device.messages(), std::vector<std::string>{"<ID01><F2>"});
    EXPECT_EQ(device.lineDifferences(), std::vector<std::string>{});
}

TEST_F(SerialPtyTest, LineSettingsReachTheLineAsAsked) {
    EmulatorOptions expect19200;
    expect19200.baud = 19200;
    {
        PtyDevice device(expect19200);
        open(device.path(), "Delay=2000\n", "19200,N,8,1");
        EXPECT_TRUE(send());
        comm.SetPortOpen(false);
        EXPECT_EQ(device.lineDifferences(), std::vector<std::string>{});
    }
    PtyDevice device(expect19200);
    open(device.path(), "Delay=2000\n", "9600,N,8,2");
    EXPECT_TRUE(send());
    comm.SetPortOpen(false);
    EXPECT_EQ(device.lineDifferences(),
              (std::vector<std::string>{"speed 9600 baud, expected 19200", "2 stop bits, expected 1"}));
}

TEST_F(SerialPtyTest, LateAnswerToOneMessageIsNotTheAckOfTheNext) {
    // Answers 2.5 s after each message; the second message it ignores. The
    // first one's answer comes 1.4 s after its wait ended and is left in the port.
    EmulatorOptions late;
    late.delayMs = 2500;
    late.ignore = {2};
    PtyDevice device(late);
    open(device.path(), "Repeat=0\nDelay=1000\nCharDelay=20\n");
    EXPECT_FALSE(send());
    waiter.sleep(3000);
    EXPECT_FALSE(SendWithAck(comm, waiter, progress, LinkTiming::read(profile), "<ID01><Y2008>\r\n", true));
    comm.SetPortOpen(false);
    EXPECT_EQ(device.messages().size(), 2u);
}

TEST_F(SerialPtyTest, AnswersOwedAfterARetryAreNotTheAckOfTheNext) {
    // Answers every transmission 3 s late, a second after the first attempt
    // gave up: that answer acknowledges the retry, the answer to the retry is
    // owed and must be waited for, and the next message, which the device
    // ignores, stays unacknowledged.
    EmulatorOptions late;
    late.delayMs = 3000;
    late.ignore = {2};
    PtyDevice device(late);
    open(device.path(), "Repeat=1\nDelay=2000\nCharDelay=20\n");
    EXPECT_TRUE(send());
    EXPECT_FALSE(SendWithAck(comm, waiter, progress, LinkTiming::read(profile), "<ID01><Y2008>\r\n", true));
    comm.SetPortOpen(false);
    EXPECT_EQ(device.messages(),
              (std::vector<std::string>{"<ID01><F2>", "<ID01><F2>", "<ID01><Y2008>", "<ID01><Y2008>"}));
}

TEST_F(SerialPtyTest, LinkedDeviceNameOpensTheDeviceAndKeepsItsNameInErrors) {
    PtyDevice device(EmulatorOptions{.silent = true});
    const auto link = settings.dir() / "usb-Quorlane_Clock-if00-port0";
    std::filesystem::create_symlink(device.path(), link);
    open(link.string(), "Delay=5000\n");
    QTimer::singleShot(300, [&device] { device.hangUp(); });
    try {
        send();
        FAIL() << "no error";
    } catch (const PortError& error) {
        EXPECT_EQ(error.device(), link.string());
    }
    EXPECT_EQ(device.messages().size(), 1u);
}

TEST_F(SerialPtyTest, SilentEmulatorGetsRepeatPlusOneTransmissions) {
    PtyDevice device(EmulatorOptions{.silent = true});
    open(device.path(), "Repeat=2\nDelay=50\nCharDelay=10\n");  // the count depends on no reply
    EXPECT_FALSE(send());
    comm.SetPortOpen(false);
    EXPECT_EQ(device.messages().size(), 3u);
}

TEST_F(SerialPtyTest, SendingWithoutWaitingReturnsTrueFromASilentEmulator) {
    PtyDevice device(EmulatorOptions{.silent = true});
    open(device.path(), "Delay=100\n");
    EXPECT_TRUE(send(false));
}

TEST_F(SerialPtyTest, ChatteringEmulatorIsCutOff) {
    PtyDevice device(EmulatorOptions{.ids = {7}, .chatter = true});  // answers nothing to <ID01>
    open(device.path(), "Delay=100\nCharDelay=50\n");  // every pause finds more noise
    EXPECT_FALSE(send());
    EXPECT_EQ(device.messages().size(), 1u);
}

TEST_F(SerialPtyTest, HangUpMidExchangeIsAPortErrorNamingTheDevice) {
    PtyDevice device(EmulatorOptions{.silent = true});
    open(device.path(), "Delay=5000\n");
    QTimer::singleShot(100, [&device] { device.hangUp(); });
    try {
        send();
        FAIL() << "no error";
    } catch (const PortError& error) {
        EXPECT_EQ(error.device(), device.path());
        EXPECT_EQ(error.reason(), "the device has gone (unplugged?)");
    }
    comm.SetPortOpen(false);
    EXPECT_FALSE(comm.GetPortOpen());
}

TEST_F(SerialPtyTest, EmulatorDroppingTheLineAfterAMessageIsAPortError) {
    PtyDevice device(EmulatorOptions{.silent = true, .closeAfter = 1});
    open(device.path(), "Repeat=3\nDelay=2000\n");
    EXPECT_THROW(send(), PortError);
    EXPECT_EQ(device.messages().size(), 1u);
    comm.SetPortOpen(false);
}

TEST_F(SerialPtyTest, MissingDeviceIsAPortErrorNamingThePath) {
    const std::string missing = "/dev/serial/by-id/usb-quorlane-missing-if00";
    const PortError error = openError(missing);
    EXPECT_EQ(error.device(), missing);
    EXPECT_EQ(error.reason(), "the device does not exist (is it plugged in?)");
    EXPECT_FALSE(comm.GetPortOpen());
}

std::string thisProgram() { return "test_serial_pty (pid " + std::to_string(::getpid()) + ")"; }

TEST_F(SerialPtyTest, DeviceOpenElsewhereIsBusyAndItsHolderNamed) {
    PtyDevice device;
    QtSerialPort holder;
    holder.open(device.path(), LineSettings{});
    const PortError error = openError(device.path());
    EXPECT_EQ(error.reason(), "the device is busy: " + thisProgram() + " is using it");
}

// Another program's lock on the device holds whatever else it leaves out (no
// lock file where we look, no exclusive open, or we are root): nothing is written.
TEST_F(SerialPtyTest, DeviceLockedByAnotherProgramIsBusy) {
    PtyDevice device;
    const int other = ::open(device.path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    const PortError error = openError(device.path());
    EXPECT_EQ(error.reason(), "the device is busy: " + thisProgram() + " is using it");
    ::close(other);
    EXPECT_TRUE(device.messages().empty());
}

// While the port is open, its lock is what every other program sees.
TEST_F(SerialPtyTest, AnOpenPortIsLockedForEveryProgram) {
    PtyDevice device;
    open(device.path());
    const int other = ::open(device.path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
    comm.SetPortOpen(false);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
}

// Output stopped on the line (flow control, a stuck driver): the message
// cannot leave, and the failure says why, never with an empty reason.
TEST_F(SerialPtyTest, HeldLineFailsWithItsReason) {
    PtyDevice device;
    open(device.path());
    const int other = ::open(device.path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::tcflow(other, TCOOFF), 0);
    try {
        for (int i = 0; i < 200; ++i) send(false);
        ADD_FAILURE() << "the messages left a stopped line";
    } catch (const PortError& error) {
        EXPECT_EQ(error.reason().rfind("writing failed: the line takes no data (", 0), 0u) << error.what();
        EXPECT_EQ(error.device(), device.path());
    }
    ::tcflow(other, TCOON);
    ::close(other);
}

TEST_F(SerialPtyTest, NonSerialDeviceIsRefused) {
    const PortError error = openError("/dev/null");
    EXPECT_EQ(error.reason().rfind("not a serial port", 0), 0u) << error.reason();
}

TEST_F(SerialPtyTest, DeniedDeviceNamesTheOwningGroup) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may open anything";
    const auto file = settings.dir() / "ttyDenied";
    std::ofstream(file).put('\n');
    std::filesystem::permissions(file, std::filesystem::perms::none);
    const PortError error = openError(file.string());
    EXPECT_NE(error.reason().find("group"), std::string::npos) << error.reason();
}

}  // namespace
}  // namespace quorlane
