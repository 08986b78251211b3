// sync: sets the clock's time from this computer's clock.
//
// On several clocks: clocks on one RS-485 line share a port and differ by
// device number; the time-set message has no device header, so every clock
// on the line takes it. One message per port sets them all, and the lines of
// that sync start with the names of every clock it served.

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli.h"
#include "cli_clocks.h"
#include "cli_command.h"
#include "cli_checks.h"
#include "cli_device_run.h"
#include "cli_options.h"
#include "clock_list.h"
#include "command_history.h"
#include "history_file.h"
#include "history_text.h"
#include "device_settings.h"
#include "ms_comm.h"
#include "port_name.h"
#include "prefix_stream.h"
#include "profile.h"

namespace quorlane {
namespace {

int syncClock(ClockContext& context, const Arguments& arguments) {
    if (!hostClockAllows(context, arguments.has("--require-synced"))) return kExitHostClock;
    return runOnDevice(context, [](DeviceContext& device) { return SyncClock(device); }, kSyncFinished).exitCode;
}

struct ClockPort {
    const ClockFile* clock;
    std::string device;  // as its settings (or --device) name it
    std::string speed;   // [Send] Baud
    ClockKey key;        // the clock as the history names it
};

struct PortGroup {
    std::string identity;  // portIdentity() of the device
    std::vector<ClockPort> clocks;

    std::string names() const {
        std::string text;
        for (const ClockPort& c : clocks) text += (text.empty() ? "" : ", ") + c.clock->name;
        return text;
    }
};

// The port `clock` names, or nothing after saying why its settings file
// cannot be read.
std::optional<ClockPort> portOf(const ClockFile& clock, const GlobalOptions& options, CliEnv& env) {
    if (const std::string problem = settingsProblem(clock.location); !problem.empty()) {
        PrefixStream(env.err, clockPrefix(clock.name)) << "quorlane-cli: " << problem << '\n';
        return std::nullopt;
    }
    Profile profile(clock.location.path);
    profile.setCodePage(options.codePage);
    const Profile::View view(profile);
    const DeviceSettings device = DeviceSettings::read(profile);
    const std::string named = options.device.empty() ? portDeviceName(profile, device.com) : options.device;
    return ClockPort{&clock, named, device.baud, clockKeyOf(profile, named)};
}

// The clocks grouped by the port they name, in the order of each group's first clock.
std::vector<PortGroup> groupByPort(const std::vector<ClockPort>& clocks) {
    std::vector<PortGroup> groups;
    for (const ClockPort& c : clocks) {
        // A clock that names no device (Com 0) shares nothing: its sync fails on its own.
        const std::string identity = c.device.empty() ? "\n" + c.clock->name : portIdentity(c.device);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const PortGroup& g) { return g.identity == identity; });
        if (group == groups.end()) group = groups.insert(groups.end(), PortGroup{identity, {}});
        group->clocks.push_back(c);
    }
    return groups;
}

// Says which clocks the one message serves, and warns when they name
// different speeds for their one line.
void tellSharedLine(const PortGroup& group, std::ostream& err) {
    const ClockPort& first = group.clocks.front();
    err << "One time-set message on " << first.device << " for " << group.names() << " (one line)\n";
    for (const ClockPort& other : group.clocks) {
        if (other.speed == first.speed) continue;
        err << "warning: " << other.clock->name << " names the speed " << other.speed << " for this line, "
            << first.clock->name << " " << first.speed << "; the message goes out at " << first.speed << ".\n";
    }
}

// While it lives, each record the sync of `group` appends (written for its
// first clock) is appended for every other clock on the line as well: the one
// message set them all.
class SharedRecord {
public:
    SharedRecord(const PortGroup& group, CliEnv& env) : m_env(env), m_saved(env.recorded) {
        if (group.clocks.size() < 2) return;
        env.recorded = [&group, &env](const HistoryRecord& record) {
            HistoryFile history(env.historyFile);
            for (auto other = group.clocks.begin() + 1; other != group.clocks.end(); ++other) {
                HistoryRecord copy = record;
                copy.clock = other->key;
                if (WriteResult written = history.append(copy); !written) {
                    PrefixStream(env.err, clockPrefix(other->clock->name))
                        << "warning: " << historyNotWrittenText(written.error) << '\n';
                    return;
                }
            }
        };
    }
    ~SharedRecord() { m_env.recorded = m_saved; }
    SharedRecord(const SharedRecord&) = delete;
    SharedRecord& operator=(const SharedRecord&) = delete;

private:
    CliEnv& m_env;
    std::function<void(const HistoryRecord&)> m_saved;
};

int syncClocks(ClocksContext& context, const Arguments& arguments) {
    int status = kExitOk;
    std::vector<ClockPort> named;
    for (const ClockFile& clock : context.clocks) {
        if (std::optional<ClockPort> port = portOf(clock, context.options, context.env)) named.push_back(*port);
        else status = worseStatus(status, kExitUsage);
    }
    const std::vector<PortGroup> groups = groupByPort(named);
    for (auto group = groups.begin(); group != groups.end(); ++group) {
        const std::string prefix = clockPrefix(group->names());
        if (group->clocks.size() > 1) {
            PrefixStream err(context.env.err, prefix);
            tellSharedLine(*group, err);
        }
        const SharedRecord shared(*group, context.env);
        const int ran = runOnSettingsFile(group->clocks.front().clock->location, prefix, syncClock, arguments,
                                          context.options, context.env, context.terminal);
        status = worseStatus(status, ran);
        if (!endsTheRun(ran) || group + 1 == groups.end()) continue;
        std::string rest;
        for (auto next = group + 1; next != groups.end(); ++next) rest += (rest.empty() ? "" : ", ") + next->names();
        context.env.err << "quorlane-cli: the sync of " << group->names() << " was cancelled; not run: " << rest << '\n';
        break;
    }
    return status;
}

}  // namespace

Command syncCommand() {
    return {.name = "sync",
            .arguments = {Argument::flag("--require-synced")},
            .description =
                "  Sets the clock's time from this computer's clock (UTC). It waits for the next\n"
                "  whole second (at most one; one more when this computer was too busy to wake in\n"
                "  time) and sends the time so that it has arrived as that second begins.\n"
                "  Warns when this computer's clock is not synchronised (NTP);\n"
                "  with --require-synced it then sends nothing and exits with status 4, as it\n"
                "  does when the clock's state cannot be told.\n"
                "  With several clocks, one message goes to each port: every clock on that line\n"
                "  takes it (clocks sharing an RS-485 line differ only by device number). Its\n"
                "  lines start with the names of all the clocks it served.\n",
            .handler = syncClock,
            .severalClocks = syncClocks,
            .onSeveralClocks = "sync sends one time-set message per port, for all the clocks on that line",
            .cancellable = true};
}

}  // namespace quorlane
