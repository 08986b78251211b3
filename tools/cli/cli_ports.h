#pragma once
// quorlane-cli ports: the machine's serial ports and the Com number naming each.

#include <iosfwd>

#include "port_list.h"

namespace quorlane {

class Profile;

// One line per port, tab-separated: device, the Com numbers that name it
// ("COM1", "COM1,COM3" or "-"), description, maker, serial number, and why
// this user may not open it (empty when they may). Returns the exit status.
int listPortsCommand(const Profile& profile, const PortLister& listPorts, std::ostream& out, std::ostream& err);

}  // namespace quorlane
