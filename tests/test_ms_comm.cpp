// The port control's properties over the port seam, the line settings text
// and the device a port number names.

#include "ms_comm.h"

#include <gtest/gtest.h>

#include "profile.h"
#include "serial_fakes.h"
#include "temp_settings.h"

namespace quorlane {
namespace {

// One table row: the text handed to parseLineSettings and the settings expected back, or no value
// when the text must be rejected.
struct SettingsCase {
    const char* text;
    std::optional<LineSettings> expected;
};

class ParseLineSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

// Compares all four fields, so a parsed result can be checked against the expected one in a single
// expectation.
bool operator==(const LineSettings& a, const LineSettings& b) {
    return a.baud == b.baud && a.parity == b.parity && a.dataBits == b.dataBits && a.stopBits == b.stopBits;
}

TEST_P(ParseLineSettingsTest, ReadsSpeedParityDataAndStopBits) {
    const auto parsed = parseLineSettings(GetParam().text);
    // Presence is checked first, so the expected value is dereferenced only when both sides hold
    // one.
    ASSERT_EQ(parsed.has_value(), GetParam().expected.has_value()) << GetParam().text;
    if (parsed) {
        EXPECT_TRUE(*parsed == *GetParam().expected) << GetParam().text;
    }
}

// Taken together, the rows accept only exactly four comma-separated fields. Spaces around a field
// are ignored and the parity letter is upper-cased ("e" gives 'E'). Of the tried parity letters
// only N, E and O pass. Data bits 5 to 8 pass, but 4 and 9 fail. Stop bits 1 and 2 pass, but 3 and
// 1.5 fail. The speed must be a positive whole number with nothing after it, and 99999999999 is
// rejected.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseLineSettingsTest,
    ::testing::Values(SettingsCase{"9600,N,8,1", LineSettings{9600, 'N', 8, 1}},
                      SettingsCase{"19200,e,7,2", LineSettings{19200, 'E', 7, 2}},
                      SettingsCase{" 4800 , O , 5 , 1 ", LineSettings{4800, 'O', 5, 1}},
                      SettingsCase{"", std::nullopt}, SettingsCase{"9600", std::nullopt},
                      SettingsCase{"9600,N,8", std::nullopt}, SettingsCase{"9600,N,8,1,1", std::nullopt},
                      SettingsCase{"abc,N,8,1", std::nullopt}, SettingsCase{"0,N,8,1", std::nullopt},
                      SettingsCase{"-9600,N,8,1", std::nullopt}, SettingsCase{"9600x,N,8,1", std::nullopt},
                      SettingsCase{"99999999999,N,8,1", std::nullopt}, SettingsCase{"9600,X,8,1", std::nullopt},
                      SettingsCase{"9600,NN,8,1", std::nullopt}, SettingsCase{"9600,,8,1", std::nullopt},
                      SettingsCase{"9600,N,4,1", std::nullopt}, SettingsCase{"9600,N,9,1", std::nullopt},
                      SettingsCase{"9600,N,8,3", std::nullopt}, SettingsCase{"9600,N,8,1.5", std::nullopt}));

TEST(PortErrorTest, TextNamesTheDeviceAndTheReason) {
    const PortError error("/dev/ttyUSB0", "the device is busy");
    EXPECT_STREQ(error.what(), "/dev/ttyUSB0: the device is busy");
    EXPECT_EQ(error.device(), "/dev/ttyUSB0");
    EXPECT_EQ(error.reason(), "the device is busy");
}

TEST(PortDeviceNameTest, PortsSectionNamesTheDeviceElseTtySOfNMinusOne) {
    // The section and key are written in lower case here and capitalised in the fixture below, and
    // both are found. An empty entry counts as no entry, so port 4 falls back to /dev/ttyS3, and
    // port 0 gives an empty name.
    test::TempSettings settings("[ports]\ncom2=/dev/serial/by-id/usb-FTDI_FT232R-if00-port0\nCOM4=\n");
    const Profile profile(settings.path());
    EXPECT_EQ(portDeviceName(profile, 2), "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
    EXPECT_EQ(portDeviceName(profile, 1), "/dev/ttyS0");
    EXPECT_EQ(portDeviceName(profile, 4), "/dev/ttyS3");  // an empty entry maps nothing
    EXPECT_EQ(portDeviceName(profile, 12), "/dev/ttyS11");
    EXPECT_EQ(portDeviceName(profile, 0), "");
}

// Members are built in declaration order: the settings file before the profile that reads it, and
// the event log and clock before the scripted port that uses them.
class CMSCommTest : public ::testing::Test {
protected:
    test::TempSettings settings{"[Ports]\nCOM3=/dev/ttyUSB0\n"};
    Profile profile{settings.path()};
    test::EventLog events;
    test::LoggingWaiter clock{events};
    test::ScriptedPort port{clock, events};
    CMSComm comm{port, profile};
};

TEST_F(CMSCommTest, OpeningUsesTheNamedDeviceAndTheParsedSettings) {
    comm.SetCommPort(3);
    comm.SetSettings("19200,N,8,1");
    comm.SetPortOpen(true);
    EXPECT_TRUE(comm.GetPortOpen());
    EXPECT_EQ(port.device, "/dev/ttyUSB0");
    EXPECT_EQ(port.settings.baud, 19200);
    comm.SetPortOpen(false);
    EXPECT_FALSE(comm.GetPortOpen());
    // A second close on an already closed port must not throw.
    comm.SetPortOpen(false);  // closing twice is harmless
}

TEST_F(CMSCommTest, UnknownSettingsTextIsAPortErrorNamingTheDevice) {
    comm.SetCommPort(3);
    comm.SetSettings("fast,N,8,1");
    try {
        comm.SetPortOpen(true);
        FAIL() << "opened";
    } catch (const PortError& error) {
        EXPECT_EQ(error.device(), "/dev/ttyUSB0");
        // The reason quotes the rejected settings text so it can be told apart from other
        // failures.
        EXPECT_NE(error.reason().find("fast,N,8,1"), std::string::npos);
    }
    EXPECT_FALSE(comm.GetPortOpen());
}

TEST_F(CMSCommTest, PortNumberBelowOneIsAPortError) {
    comm.SetCommPort(0);
    EXPECT_THROW(comm.SetPortOpen(true), PortError);
}

// With no SetCommPort call the device is /dev/ttyS0, the same as port 1. The fake port's open
// error text comes back unchanged as the reason.
TEST_F(CMSCommTest, FailedOpenPassesThePortsError) {
    port.openError = "the device does not exist (is it plugged in?)";
    try {
        comm.SetPortOpen(true);
        FAIL() << "opened";
    } catch (const PortError& error) {
        EXPECT_EQ(error.device(), "/dev/ttyS0");
        EXPECT_EQ(error.reason(), port.openError);
    }
}

// The override is set before the port number and still wins, both for devicePath and for the
// device actually opened.
TEST_F(CMSCommTest, DeviceOverrideWinsOverThePortNumber) {
    comm.setDeviceOverride("/dev/pts/7");
    comm.SetCommPort(3);
    EXPECT_EQ(comm.devicePath(), "/dev/pts/7");
    comm.SetPortOpen(true);
    EXPECT_EQ(port.device, "/dev/pts/7");
}

TEST_F(CMSCommTest, InputTakesEveryWaitingByte) {
    comm.SetPortOpen(true);
    port.arrive(0, "<ID01>ACK\r\n");
    // "<ID01>ACK\r\n" is 11 bytes, and reading takes all of them, leaving 0.
    EXPECT_EQ(comm.GetInBufferCount(), 11);
    EXPECT_EQ(comm.GetInput(), "<ID01>ACK\r\n");
    EXPECT_EQ(comm.GetInBufferCount(), 0);
}

TEST_F(CMSCommTest, OutputQueuesTheWholeMessageAndZeroOutBufferCountDropsIt) {
    comm.SetPortOpen(true);
    // A 100 ms drain time keeps the written bytes queued, so the out-buffer count can still be
    // seen.
    port.drainMs = 100;
    comm.SetOutput("<ID01><F2>\r\n");
    EXPECT_EQ(port.transmissions, std::vector<std::string>{"<ID01><F2>\r\n"});
    // "<ID01><F2>\r\n" is 12 bytes, all still waiting to go out.
    EXPECT_EQ(comm.GetOutBufferCount(), 12);
    comm.SetOutBufferCount(5);  // only 0 means anything
    EXPECT_EQ(comm.GetOutBufferCount(), 12);
    comm.SetOutBufferCount(0);
    EXPECT_EQ(comm.GetOutBufferCount(), 0);
}

// Every transfer call, and every count call too, throws on a port that was never opened.
TEST_F(CMSCommTest, TransferOnAClosedPortIsAPortError) {
    EXPECT_THROW(comm.SetOutput("x"), PortError);
    EXPECT_THROW(comm.GetInput(), PortError);
    EXPECT_THROW(comm.GetInBufferCount(), PortError);
    EXPECT_THROW(comm.GetOutBufferCount(), PortError);
}

}  // namespace
}  // namespace quorlane
