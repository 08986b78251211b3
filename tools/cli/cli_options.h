#pragma once
// The options that hold for the whole run (--settings, --device, --codepage,
// --help). They may stand anywhere among the words; what is left is the
// command and its arguments.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace quorlane {

struct GlobalOptions {
    std::optional<std::filesystem::path> settings;  // --settings FILE
    std::string device;                              // --device PATH
    int codePage = 0;                                // --codepage N
    bool help = false;                               // --help or -h
    std::string badOption;            // the first unknown or incomplete option before the command
    std::vector<std::string> words;  // the command and its arguments
};

// The options in `args`, or nothing after saying on `err` why a value cannot
// be used (a code page that is not one).
std::optional<GlobalOptions> parseGlobalOptions(const std::vector<std::string>& args, std::ostream& err);

}  // namespace quorlane
