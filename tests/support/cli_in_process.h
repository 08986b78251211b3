#pragma once
// Runs quorlane-cli's commands in-process on a pinned clock, with no device.

#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "cli_run.h"
#include "clock.h"
#include "no_device.h"
#include "temp_settings.h"

namespace quorlane::test {

inline CliRun runCliInProcess(const TempSettings& dir, const std::vector<std::string>& args, const Clock& clock) {
    NoWaiter waiter;
    std::ostringstream out, err;
    CliEnv env{out, err, {dir.dir(), dir.path()}, clock, [] { return std::make_unique<NoDevicePort>(); }, waiter};
    CliRun run;
    run.status = runCli(args, env);
    run.out = out.str();
    run.err = err.str();
    return run;
}

}  // namespace quorlane::test
