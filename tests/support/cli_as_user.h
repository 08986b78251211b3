#pragma once
// Runs the real quorlane-cli as an unprivileged user (nobody, through setpriv,
// when the tests run as root), so permission failures are met in CI too. The
// program is copied into the test's folder first: the build tree may not be
// reachable by that user.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli_run.h"
#include "temp_settings.h"
#include "unprivileged.h"

namespace quorlane::test {

// Runs `args` (quoted where needed) in `work`'s folder with the variables in
// `env` ("NAME=value ..."); HOME and XDG_CONFIG_HOME point into `work` unless
// `env` says otherwise.
inline CliRun runCliUnprivileged(const TempSettings& work, const std::string& args, const std::string& env = "") {
    namespace fs = std::filesystem;
    const fs::path bin = work.dir() / "bin";
    fs::create_directories(bin);
    fs::copy_file(QUORLANE_CLI_PATH, bin / "quorlane-cli", fs::copy_options::overwrite_existing);
    openToOthers(work.dir());
    openToOthers(bin);
    const fs::path out = work.dir() / "run.out", err = work.dir() / "run.err";
    const std::string command = "cd '" + work.dir().string() + "' && " + unprivilegedPrefix() + "env HOME='" +
                                work.dir().string() + "' XDG_CONFIG_HOME='" + (work.dir() / "config").string() + "' " +
                                env + " ./bin/quorlane-cli " + args + " >'" + out.string() + "' 2>'" + err.string() +
                                "' </dev/null";
    CliRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readFile(out);
    run.err = readFile(err);
    fs::remove(out);
    fs::remove(err);
    return run;
}

}  // namespace quorlane::test
