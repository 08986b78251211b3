/*
 * Names the process holding a serial device, on Linux only. It tries three lookups in turn: a
 * kernel lock on the device's inode in /proc/locks, a lock file whose first word is a pid, then a
 * scan of every process's open descriptors. The first live pid found is named from
 * /proc/<pid>/comm, and busyReason wraps that name in the busy message. Elsewhere no holder is
 * found, so busyReason falls back to "another program".
 */
#include "port_holder.h"

#include <QDir>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace quorlane {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBusy = "the device is busy: ";

#ifdef Q_OS_LINUX

// A zero or negative pid, as a bad lock file may hold, never counts. An error checking /proc
// counts as not alive.
bool alive(long pid) {
    std::error_code ec;
    return pid > 0 && fs::exists("/proc/" + std::to_string(pid), ec);
}

// An unreadable or empty comm, as for a process that has just exited, leaves only "pid N".
std::string programName(long pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name.empty() ? "pid " + std::to_string(pid) : name + " (pid " + std::to_string(pid) + ")";
}

// The holder of a flock() or record lock on the device's inode, as the
// kernel lists it for the whole host: "1: FLOCK  ADVISORY  WRITE 1234 00:05:3 0 EOF".
long lockHolder(const struct stat& device) {
    // Major and minor in two-digit hex, inode in decimal: device 8:1 with inode 1234 gives
    // "08:01:1234".
    char key[64];
    std::snprintf(key, sizeof key, "%02x:%02x:%lu", major(device.st_dev), minor(device.st_dev),
                  static_cast<unsigned long>(device.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;) fields.push_back(word);
        // A "->" line lists a process blocked on the lock, so its columns are shifted; field 4 is
        // the pid and field 5 the key only on holder lines.
        if (fields.size() < 6 || fields[1] == "->") continue;  // a waiter, not the holder
        if (fields[5] != key) continue;
        // A pid column that is not a number is skipped, as is a dead holder, and the search goes
        // on.
        try {
            const long pid = std::stol(fields[4]);
            if (alive(pid)) return pid;
        } catch (const std::exception&) {
        }
    }
    return 0;
}

// The process named in a lock file for the device ("LCK..ttyS0"), in the
// folders serial programs put them; its first word is the pid.
long lockFileHolder(const fs::path& device) {
    // For /dev/pts/3 the names tried are "LCK..3" and "LCK..pts_3", the rest of the path below
    // /dev with slashes turned to underscores.
    std::string name = device.string();
    if (name.rfind("/dev/", 0) == 0) name = name.substr(5);
    std::vector<std::string> names{"LCK.." + device.filename().string()};
    if (name.find('/') != std::string::npos) {
        for (char& c : name)
            if (c == '/') c = '_';
        names.push_back("LCK.." + name);
    }
    // Folders are searched in this order, each name in turn, and the first live pid wins.
    const std::vector<fs::path> folders{"/var/lock", "/run/lock", "/etc/locks", "/var/spool/locks",
                                        "/var/spool/uucp", QDir::tempPath().toStdString()};
    for (const fs::path& folder : folders) {
        for (const std::string& file : names) {
            std::ifstream in(folder / file);
            long pid = 0;
            if (in >> pid && alive(pid)) return pid;
        }
    }
    return 0;
}

// A process that has the device open.
long openHolder(const fs::path& device) {
    std::error_code ec;
    // Only numeric entries are processes. A process whose fd folder cannot be read, such as
    // another user's, is skipped through fdError.
    for (fs::directory_iterator proc("/proc", ec), end; !ec && proc != end; proc.increment(ec)) {
        const std::string pidText = proc->path().filename().string();
        if (pidText.empty() || pidText.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code fdError;
        for (fs::directory_iterator fd(proc->path() / "fd", fdError); !fdError && fd != end; fd.increment(fdError)) {
            std::error_code linkError;
            if (fs::read_symlink(fd->path(), linkError) == device && !linkError) return std::stol(pidText);
        }
    }
    return 0;
}

#endif

}  // namespace

// Links such as /dev/serial/by-id are resolved first, since /proc/locks keys on the real inode and
// fd links point at the canonical path. A device that does not exist yields "".
std::string deviceHolder(const std::string& device) {
#ifdef Q_OS_LINUX
    std::error_code ec;
    const fs::path real = fs::canonical(device, ec);
    if (ec) return {};
    struct stat info {};
    if (::stat(real.c_str(), &info) != 0) return {};
    long pid = lockHolder(info);
    if (pid == 0) pid = lockFileHolder(real);
    if (pid == 0) pid = openHolder(real);
    return pid == 0 ? std::string() : programName(pid);
#else
    (void)device;
    return {};
#endif
}

std::string busyReason(const std::string& device) {
    const std::string holder = deviceHolder(device);
    return std::string(kBusy) + (holder.empty() ? "another program is using it" : holder + " is using it");
}

}  // namespace quorlane
