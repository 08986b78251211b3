/*
 * Prints the serial ports that the environment's lister finds, one tab-separated line each, with
 * the Com numbers that the profile maps to each device. portsCommand only passes in the context's
 * profile, port lister and streams.
 */
#include "cli_ports.h"

#include <ostream>

#include "cli.h"
#include "cli_command.h"
#include "cli_commands.h"
#include "profile.h"

namespace quorlane {

namespace {

std::string comNames(const std::vector<int>& numbers) {
    if (numbers.empty()) return "-";
    std::string text;
    // For {1, 3} this gives "COM1,COM3"; an empty list gives "-", so the column is never blank.
    for (int n : numbers) text += (text.empty() ? "COM" : ",COM") + std::to_string(n);
    return text;
}

}  // namespace

int listPortsCommand(const Profile& profile, const PortLister& listPorts, std::ostream& out, std::ostream& err) {
    const std::vector<SerialPortDescription> ports = listPorts();
    // Finding no ports is not a failure: a hint naming the settings file goes to standard error,
    // and the status is still 0.
    if (ports.empty()) err << "No serial ports found. A device that is not listed can still be named under [Ports] in "
                           << profile.path().string() << ".\n";
    for (const SerialPortDescription& port : ports)
        out << port.device << '\t' << comNames(comNumbersNaming(profile, port)) << '\t' << port.description << '\t'
            << port.manufacturer << '\t' << port.serialNumber << '\t' << port.accessProblem << '\n';
    // The status is 0 whatever the listing found.
    return 0;
}

int portsCommand(ClockContext& context, const Arguments&) {
    return listPortsCommand(context.profile, context.env.listPorts, context.env.out, context.env.err);
}

}  // namespace quorlane
