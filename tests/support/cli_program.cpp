/*
 * Runs a program in a child process, as an operator or a timer would, and gathers what it did.
 * startProgram forks; the child points stdout and stderr at outputs+".out" and outputs+".err",
 * reads stdin from /dev/null, applies the environment, then execs argv[0]. finishProgram, given
 * the same pid and outputs, waits for that child and reads both files back.
 */
#include "cli_program.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "temp_settings.h"

namespace quorlane::test {

namespace {

std::string withSuffix(const std::filesystem::path& outputs, const char* suffix) {
    return outputs.string() + suffix;
}

}  // namespace

void applyEnvironment(const std::vector<std::string>& variables) {
    for (const std::string& v : variables) {
        const std::size_t eq = v.find('=');
        if (eq == std::string::npos) ::unsetenv(v.c_str());
        else ::setenv(v.substr(0, eq).c_str(), v.substr(eq + 1).c_str(), 1);
    }
}

pid_t startProgram(std::vector<std::string> argv, const std::filesystem::path& outputs,
                   const std::vector<std::string>& environment) {
    const std::string out = withSuffix(outputs, ".out"), err = withSuffix(outputs, ".err");
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Exit status 126 tells a failed redirection apart from 127, which the child reaches only
        // when execv returns.
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr) ||
            !std::freopen("/dev/null", "r", stdin))
            ::_exit(126);
        applyEnvironment(environment);
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

CliRun finishProgram(pid_t pid, const std::filesystem::path& outputs) {
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    CliRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readFile(withSuffix(outputs, ".out"));
    run.err = readFile(withSuffix(outputs, ".err"));
    return run;
}

}  // namespace quorlane::test
