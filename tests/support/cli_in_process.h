#pragma once
// Runs quorlane-cli's commands in-process on a given clock, with no device
// behind any port.

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli.h"
#include "cli_run.h"
#include "clock.h"
#include "no_device.h"
#include "pinned_clock.h"
#include "settings_location.h"
#include "temp_settings.h"

namespace quorlane::test {

// What surrounds a command besides its settings file.
struct CliSurroundings {
    PortLister listPorts = listSerialPorts;  // the machine's serial ports, for `ports`
    std::string terminalCodeset = {};        // empty: UTF-8
};

// With the settings looked for in `places` when --settings names none.
inline CliRun runCliInProcess(const SettingsPlaces& places, const std::vector<std::string>& args, const Clock& clock,
                              CliSurroundings around = {}) {
    NoWaiter waiter;
    std::ostringstream out, err;
    CliEnv env{out, err, places, clock, [] { return std::make_unique<NoDevicePort>(); }, waiter,
               std::move(around.listPorts), std::move(around.terminalCodeset)};
    CliRun run;
    run.status = runCli(args, env);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// With `dir`'s Setting.ini as the file found.
inline CliRun runCliInProcess(const TempSettings& dir, const std::vector<std::string>& args, const Clock& clock,
                              CliSurroundings around = {}) {
    return runCliInProcess(SettingsPlaces{dir.dir(), dir.path()}, args, clock, std::move(around));
}

// The same on the pinned clock of 15 March 2007.
inline CliRun runCliInProcess(const TempSettings& dir, const std::vector<std::string>& args) {
    return runCliInProcess(dir, args, march2007Clock());
}

}  // namespace quorlane::test
