#pragma once
// What one run of quorlane-cli's commands gave: exit status and both outputs.

#include <string>

namespace quorlane::test {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

}  // namespace quorlane::test
