#pragma once
// A program run as a process of its own, as an operator or a timer runs it:
// standard input from /dev/null, standard output and error into two files.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_run.h"

namespace quorlane::test {

// In this process: each "NAME=value" of `variables` set, each bare "NAME" unset.
void applyEnvironment(const std::vector<std::string>& variables);

// Starts argv[0] with `argv`, its output going to `outputs` + ".out" and
// ".err", with `environment` applied to it as applyEnvironment does.
pid_t startProgram(std::vector<std::string> argv, const std::filesystem::path& outputs,
                   const std::vector<std::string>& environment = {});

// Waits for the program and reads what it wrote; a program that did not
// exit by itself has status -1.
CliRun finishProgram(pid_t pid, const std::filesystem::path& outputs);

inline CliRun runProgram(std::vector<std::string> argv, const std::filesystem::path& outputs,
                         const std::vector<std::string>& environment = {}) {
    return finishProgram(startProgram(std::move(argv), outputs, environment), outputs);
}

}  // namespace quorlane::test
