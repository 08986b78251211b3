#pragma once
// Who holds a serial device: the program that has it locked (flock(), as
// this program and other serial programs take it, seen host-wide in
// /proc/locks), named in its lock file (/var/lock/LCK..ttyS0), or that has it
// open. Used to say who keeps a busy port; nothing is decided by it.

#include <string>

namespace quorlane {

// "minicom (pid 1234)", "pid 1234" when the program's name cannot be read,
// or "" when no holder can be found (another user's process, another host,
// another PID namespace).
std::string deviceHolder(const std::string& device);

// "the device is busy: minicom (pid 1234) is using it", or without a name
// when none is found.
std::string busyReason(const std::string& device);

}  // namespace quorlane
