// quorlane-cli ports, from a port list given in place of the machine's; and a
// port this user may not open, met by the real program as an unprivileged user.

#include <gtest/gtest.h>
#include <grp.h>
#include <unistd.h>


#include "cli.h"
#include "cli_as_user.h"
#include "cli_in_process.h"
#include "clock.h"
#include "device_emulator.h"
#include "temp_settings.h"

namespace quorlane {
namespace {

using test::CliRun;
using test::TempSettings;

CliRun listPorts(const TempSettings& dir, std::vector<SerialPortDescription> ports) {
    return test::runCliInProcess(dir, {"ports"}, SystemClock(), {.listPorts = [ports] { return ports; }});
}

SerialPortDescription port(std::string device, std::string system, std::string description, std::string maker,
                           std::string serial, std::string access = {}) {
    return {std::move(device), std::move(system), std::move(description), std::move(maker), std::move(serial),
            std::move(access)};
}

TEST(CliPorts, ListsEachPortWithTheComNumbersThatNameIt) {
    const std::string ftdi = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    TempSettings dir("[Ports]\nCOM3=" + ftdi + "\nCOM4=/dev/ttyUSB1\nCOM7=" + ftdi + "\n");
    const std::string denied = "permission denied: your user must be in the group \"dialout\" that owns the device "
                               "(add yourself to it, then log in again)";
    const CliRun listing = listPorts(dir, {port(ftdi, "/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A50285BI"),
                                            port("/dev/ttyUSB1", "/dev/ttyUSB1", "", "", "", denied),
                                            port("/dev/ttyS0", "/dev/ttyS0", "", "", ""),
                                            port("/dev/ttyACM0", "/dev/ttyACM0", "USB Modem", "", "")});
    EXPECT_EQ(listing.status, kExitOk);
    EXPECT_EQ(listing.out, ftdi + "\tCOM3,COM7\tFT232R USB UART\tFTDI\tA50285BI\t\n"
                                  "/dev/ttyUSB1\tCOM4\t\t\t\t" + denied + "\n"
                                  "/dev/ttyS0\tCOM1\t\t\t\t\n"
                                  "/dev/ttyACM0\t-\tUSB Modem\t\t\t\n");
    EXPECT_EQ(listing.err, "");
    EXPECT_FALSE(dir.read().empty());
}

TEST(CliPorts, NoPortSaysHowToNameOne) {
    TempSettings dir;
    const CliRun listing = listPorts(dir, {});
    EXPECT_EQ(listing.status, kExitOk);
    EXPECT_EQ(listing.out, "");
    EXPECT_EQ(listing.err, "No serial ports found. A device that is not listed can still be named under [Ports] in " +
                               dir.path().string() + ".\n");
    EXPECT_FALSE(dir.exists());
}

// The device a pseudo-terminal serves, given to the group dialout and shut to
// others, as serial adapters are: an unprivileged user is told to join it.
TEST(CliPortsUnprivileged, PortThisUserMayNotOpenNamesItsGroup) {
    const group* dialout = ::getgrnam("dialout");
    if (!dialout) GTEST_SKIP() << "no dialout group here";
    PtyDevice device;
    TempSettings work("[City]\n");
    const bool root = test::runningAsRoot();
    if (root) {
        ASSERT_EQ(::chown(device.path().c_str(), 0, dialout->gr_gid), 0);
        ASSERT_EQ(::chmod(device.path().c_str(), 0660), 0);
    } else {
        ASSERT_EQ(::chmod(device.path().c_str(), 0), 0);  // shut to its owner too
    }
    const test::CliRun run = test::runCliUnprivileged(work, "--settings Setting.ini --device " + device.path() + " sync");
    EXPECT_EQ(run.status, kExitPort);
    const std::string group = root ? "\"dialout\"" : "";
    EXPECT_NE(run.err.find(device.path() + ": permission denied: your user must be in the group " + group), std::string::npos)
        << run.err;
    EXPECT_TRUE(device.messages().empty());
}

}  // namespace
}  // namespace quorlane
