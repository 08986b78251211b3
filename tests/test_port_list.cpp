// The machine's serial ports as offered for picking: the stable by-id name,
// the Com numbers that name a port, and whether this user may open it (met as
// an unprivileged user also when the suite runs as root).

#include <gtest/gtest.h>
#include <grp.h>
#include <unistd.h>

#include <fstream>

#include "port_list.h"
#include "profile.h"
#include "temp_settings.h"
#include "unprivileged.h"

namespace quorlane {
namespace {

namespace fs = std::filesystem;
using test::TempSettings;

// A folder standing in for /dev: two "devices" and a by-id folder of links to them.
struct FakeDev {
    TempSettings dir;
    fs::path usb0 = dir.dir() / "ttyUSB0";
    fs::path usb1 = dir.dir() / "ttyUSB1";
    fs::path byId = dir.dir() / "by-id";
    FakeDev() {
        std::ofstream(usb0).put('\n');
        std::ofstream(usb1).put('\n');
        fs::create_directory(byId);
        fs::create_symlink("../ttyUSB0", byId / "usb-Maker_B_0001-if00-port0");
        fs::create_symlink(usb0, byId / "usb-Maker_A_0001-if00-port0");  // a second link to the same device
        fs::create_symlink("../ttyUSB1", byId / "usb-Maker_C_0002-if00-port0");
    }
};

SerialPortDescription port(std::string device, std::string system, std::string description = {},
                           std::string maker = {}, std::string serial = {}) {
    SerialPortDescription p;
    p.device = std::move(device);
    p.systemDevice = std::move(system);
    p.description = std::move(description);
    p.manufacturer = std::move(maker);
    p.serialNumber = std::move(serial);
    return p;
}

TEST(PortList, StableNameIsTheByIdLinkWhereOneNamesTheDevice) {
    FakeDev dev;
    EXPECT_EQ(stableDeviceName(dev.usb0.string(), dev.byId), (dev.byId / "usb-Maker_A_0001-if00-port0").string());
    EXPECT_EQ(stableDeviceName(dev.usb1.string(), dev.byId), (dev.byId / "usb-Maker_C_0002-if00-port0").string());
    const std::string pty = "/dev/pts/quorlane-none";
    EXPECT_EQ(stableDeviceName(pty, dev.byId), pty);
    EXPECT_EQ(stableDeviceName(dev.usb0.string(), dev.dir.dir() / "no-by-id"), dev.usb0.string());
}

TEST(PortList, ComNumbersNamingAPort) {
    FakeDev dev;
    const std::string link = (dev.byId / "usb-Maker_B_0001-if00-port0").string();
    TempSettings settings("[Ports]\nCOM3=" + link + "\ncom5=" + dev.usb0.string() + "\nCOM2=/dev/ttyUSB9\n");
    Profile profile(settings.path());

    const SerialPortDescription usb = port((dev.byId / "usb-Maker_A_0001-if00-port0").string(), dev.usb0.string());
    EXPECT_EQ(comNumbersNaming(profile, usb), (std::vector<int>{3, 5}));  // through either link or the device itself
    EXPECT_EQ(comNumbersNaming(profile, port("/dev/ttyS0", "/dev/ttyS0")), std::vector<int>{1});  // the default of COM1
    EXPECT_EQ(comNumbersNaming(profile, port("/dev/ttyS1", "/dev/ttyS1")), std::vector<int>{});   // COM2 names another
    EXPECT_EQ(comNumbersNaming(profile, port("/dev/ttyS255", "/dev/ttyS255")), std::vector<int>{256});
    EXPECT_EQ(comNumbersNaming(profile, port(dev.usb1.string(), dev.usb1.string())), std::vector<int>{});
}

TEST(PortList, DetailsLeaveOutWhatThePortDoesNotTell) {
    EXPECT_EQ(portDetails(port("d", "d", "FT232R USB UART", "FTDI", "A50285BI")), "FT232R USB UART, FTDI, serial number A50285BI");
    EXPECT_EQ(portDetails(port("d", "d", "", "Prolific")), "Prolific");
    EXPECT_EQ(portDetails(port("d", "d")), "");
}

TEST(PortList, MissingDeviceIsSaidSo) {
    EXPECT_EQ(deviceAccessProblem("/dev/quorlane-no-such-port"), "the device does not exist (is it plugged in?)");
}

// A device of group dialout, readable and writable by that group only: a user
// outside it is told which group to join.
TEST(PortListUnprivileged, DeniedDeviceNamesTheGroupThatOwnsIt) {
    const group* dialout = ::getgrnam("dialout");
    if (!dialout) GTEST_SKIP() << "no dialout group here";
    TempSettings dir;
    test::openToOthers(dir.dir());
    const fs::path device = dir.dir() / "ttyUSB0";
    std::ofstream(device).put('\n');
    if (::chown(device.c_str(), ::geteuid(), dialout->gr_gid) != 0) GTEST_SKIP() << "cannot give the file to dialout";
    fs::permissions(device, fs::perms(0660));
    if (!test::runningAsRoot()) fs::permissions(device, fs::perms::none);  // the owner is shut out too

    const std::string problem = test::asUnprivileged([&] { return deviceAccessProblem(device.string()); });
    EXPECT_EQ(problem, "permission denied: your user must be in the group \"dialout\" that owns the device "
                       "(add yourself to it, then log in again)");

    fs::permissions(device, fs::perms(0666));
    EXPECT_EQ(test::asUnprivileged([&] { return deviceAccessProblem(device.string()); }), "");
}

}  // namespace
}  // namespace quorlane
