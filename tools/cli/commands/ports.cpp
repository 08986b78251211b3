// ports: this machine's serial ports and the Com numbers that name each.

#include <functional>
#include <memory>
#include <ostream>

#include "cli.h"
#include "cli_clocks.h"
#include "cli_command.h"
#include "cli_options.h"
#include "clock_list.h"
#include "prefix_stream.h"
#include "profile.h"

namespace quorlane {

namespace {

// Joins the Com numbers with commas, each after the clock prefix: numbers 1 and 3 with studio:
// give studio:COM1,studio:COM3; no numbers give an empty string, which printPorts shows as -.
std::string comNames(const std::vector<int>& numbers, const std::string& clock = {}) {
    std::string text;
    for (int n : numbers) text += (text.empty() ? "" : ",") + clock + "COM" + std::to_string(n);
    return text;
}

// One line per port; `naming` gives the second column.
void printPorts(const std::vector<SerialPortDescription>& ports,
                const std::function<std::string(const SerialPortDescription&)>& naming, std::ostream& out) {
    for (const SerialPortDescription& port : ports) {
        // The columns are device, names, description, maker, serial number and access problem,
        // tab-separated; only the names column gets a - when empty.
        const std::string names = naming(port);
        out << port.device << '\t' << (names.empty() ? "-" : names) << '\t' << port.description << '\t'
            << port.manufacturer << '\t' << port.serialNumber << '\t' << port.accessProblem << '\n';
    }
}

int listPorts(ClockContext& context, const Arguments&) {
    // An empty list only warns and the command still succeeds, since a port can be named by hand
    // under [Ports].
    const std::vector<SerialPortDescription> ports = context.env.listPorts();
    if (ports.empty())
        context.env.err << "No serial ports found. A device that is not listed can still be named under [Ports] in "
                        << context.profile.path().string() << ".\n";
    printPorts(ports, [&](const SerialPortDescription& port) {
        return comNames(comNumbersNaming(context.profile, port));
    }, context.env.out);
    return kExitOk;
}

int listPortsOfClocks(ClocksContext& context, const Arguments&) {
    int status = kExitOk;
    std::vector<std::pair<std::string, std::unique_ptr<Profile>>> readable;
    // A clock whose settings file has a problem is reported under its name and left out of the
    // naming column, but the ports are still listed for the others.
    for (const ClockFile& clock : context.clocks) {
        if (const std::string problem = settingsProblem(clock.location); !problem.empty()) {
            PrefixStream(context.env.err, clockPrefix(clock.name)) << "quorlane-cli: " << problem << '\n';
            status = worseStatus(status, kExitUsage);
            continue;
        }
        // Each profile stays alive in readable until the naming below has run, and is read with
        // the run's code page.
        auto profile = std::make_unique<Profile>(clock.location.path);
        profile->setCodePage(context.options.codePage);
        readable.emplace_back(clock.name, std::move(profile));
    }
    // The ports are listed once for all clocks.
    const std::vector<SerialPortDescription> ports = context.env.listPorts();
    if (ports.empty())
        context.env.err << "No serial ports found. A device that is not listed can still be named under [Ports] in "
                           "a clock's settings file.\n";
    printPorts(ports, [&](const SerialPortDescription& port) {
        // Each readable clock adds its numbers for this port, in clock order, prefixed by its
        // name, as in studio:COM1,hall:COM1; a port that no clock names gets -.
        std::string names;
        for (const auto& [clock, profile] : readable) {
            const std::string named = comNames(comNumbersNaming(*profile, port), clock + ":");
            if (!named.empty()) names += (names.empty() ? "" : ",") + named;
        }
        return names;
    }, context.env.out);
    // The status is the usage one if any settings file had a problem, and success otherwise.
    return status;
}

}  // namespace

Command portsCommand() {
    return {.name = "ports",
            .arguments = {},
            .description =
                "  Lists this machine's serial ports, one per line, tab-separated: the device (its\n"
                "  stable /dev/serial/by-id name where there is one), the Com numbers that name it\n"
                "  ([Ports] COMn, or /dev/ttyS(n-1) by default; - for none), description, maker,\n"
                "  serial number, and why this user may not open it (empty when they may).\n"
                "  To use a port as Com n, put COMn=DEVICE under [Ports], or pick the port\n"
                "  in the window's Option. With several clocks the list is given once, the\n"
                "  second column naming each clock's number: studio:COM1,hall:COM1.\n",
            .handler = listPorts,
            .severalClocks = listPortsOfClocks,
            .onSeveralClocks = "ports runs once"};
}

}  // namespace quorlane
