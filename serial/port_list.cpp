/*
 * Lists the machine's serial ports through QSerialPortInfo and gives each, on Unix, a stable by-id
 * name. Each port also gets an access problem found with stat and access before any open.
 * sameDevice compares names after resolving links, and comNumbersNaming uses it to find which
 * numbered ports of a profile point at a listed port.
 */
#include "port_list.h"

#include <QSerialPortInfo>

#include "ms_comm.h"
#include "port_name.h"

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace quorlane {

namespace fs = std::filesystem;

namespace {

// A name that cannot be resolved, such as an unplugged device, is kept as written, so two such
// names match only when spelled alike.
fs::path resolved(const std::string& device) {
    std::error_code ec;
    fs::path target = fs::canonical(device, ec);
    return ec ? fs::path(device) : target;
}

}  // namespace

std::string stableDeviceName(const std::string& systemDevice, const fs::path& byIdFolder) {
    const fs::path target = resolved(systemDevice);
    std::error_code ec;
    std::string best;
    // A missing by-id folder sets ec, so the loop never runs and the system name is returned.
    for (fs::directory_iterator it(byIdFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (resolved(it->path().string()) != target) continue;
        // Several links may name one device; take the same one every time.
        if (best.empty() || it->path().string() < best) best = it->path().string();
    }
    return best.empty() ? systemDevice : best;
}

std::string deviceAccessProblem(const std::string& device) {
    // A network address is no file: only whether it is well written shows before connecting.
    if (isNetworkPortName(device)) return parseNetworkPortName(device).problem;
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "the device does not exist (is it plugged in?)";
        return std::strerror(errno);
    }
    // Only EACCES is explained here; other failures of access report nothing and are left for the
    // open to report.
    if (::access(device.c_str(), R_OK | W_OK) == 0 || errno != EACCES) return {};
    // With no group entry, the message names the numeric gid instead.
    const group* owner = ::getgrgid(info.st_gid);
    const std::string name = owner ? std::string("\"") + owner->gr_name + "\"" : "with id " + std::to_string(info.st_gid);
    return "permission denied: your user must be in the group " + name +
           " that owns the device (add yourself to it, then log in again)";
#else
    (void)device;
    return {};
#endif
}

bool sameDevice(const std::string& a, const std::string& b) {
    // An empty name never matches, so a number with no device set names no port. Equal spellings
    // match without touching the file system.
    if (a.empty() || b.empty()) return false;
    return a == b || resolved(a) == resolved(b);
}

std::vector<SerialPortDescription> listSerialPorts() {
    std::vector<SerialPortDescription> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialPortDescription port;
        port.systemDevice = info.systemLocation().toStdString();
#ifdef Q_OS_UNIX
        port.device = stableDeviceName(port.systemDevice);
#else
        port.device = info.portName().toStdString();
#endif
        port.description = info.description().toStdString();
        port.manufacturer = info.manufacturer().toStdString();
        port.serialNumber = info.serialNumber().toStdString();
        // Access is checked on the system's own name, not the by-id link.
        port.accessProblem = deviceAccessProblem(port.systemDevice);
        ports.push_back(std::move(port));
    }
    return ports;
}

std::vector<int> comNumbersNaming(const Profile& profile, const SerialPortDescription& port) {
    std::vector<int> numbers;
    // One port may be named by several numbers, for instance one through its by-id link and
    // another through /dev/ttyUSB0; each is returned.
    for (int com = 1; com <= kMaxComNumber; ++com) {
        const std::string device = portDeviceName(profile, com);
        if (sameDevice(device, port.device) || sameDevice(device, port.systemDevice)) numbers.push_back(com);
    }
    return numbers;
}

std::string portDetails(const SerialPortDescription& port) {
    std::string text;
    // Comparing addresses picks out the serial-number field. A description "USB Serial", no maker
    // and serial "A1" give "USB Serial, serial number A1".
    for (const std::string* part : {&port.description, &port.manufacturer, &port.serialNumber}) {
        if (part->empty()) continue;
        if (!text.empty()) text += ", ";
        if (part == &port.serialNumber) text += "serial number ";
        text += *part;
    }
    return text;
}

}  // namespace quorlane
