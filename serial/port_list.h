#pragma once
// The serial ports this machine has, as the Options dialog and
// `quorlane-cli ports` offer them, and whether this user may open each.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quorlane {

class Profile;

struct SerialPortDescription {
    std::string device;        // the name to store: its /dev/serial/by-id link where one names it
    std::string systemDevice;  // the system's own name, e.g. /dev/ttyUSB0
    std::string description;
    std::string manufacturer;
    std::string serialNumber;
    std::string accessProblem;  // why this user may not open it; empty when they may
};

// The seam: the machine's ports by default, a fixed list in tests.
using PortLister = std::function<std::vector<SerialPortDescription>()>;

// The ports the system reports (Qt SerialPort), with their stable names and access.
std::vector<SerialPortDescription> listSerialPorts();

// The link in `byIdFolder` that names `systemDevice`, else `systemDevice` itself.
// Such a link names the same adapter whichever order the devices were plugged in.
std::string stableDeviceName(const std::string& systemDevice,
                             const std::filesystem::path& byIdFolder = "/dev/serial/by-id");

// Why this user cannot open `device` (missing, or a permission that names the
// group owning it; for a network address, what is wrong with how it is
// written), or empty when nothing shows before trying.
std::string deviceAccessProblem(const std::string& device);

// Whether two device names reach the same device (a link and its target).
bool sameDevice(const std::string& a, const std::string& b);

// The port numbers 1 to kMaxComNumber whose device is this port, through
// [Ports] COMn or the default device of n.
inline constexpr int kMaxComNumber = 256;
std::vector<int> comNumbersNaming(const Profile& profile, const SerialPortDescription& port);

// "description, maker, serial number", leaving out what the port does not tell.
std::string portDetails(const SerialPortDescription& port);

}  // namespace quorlane
