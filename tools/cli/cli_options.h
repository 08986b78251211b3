#pragma once
// The options that hold for the whole run (--settings, --clocks, --device,
// --codepage, --help). They may stand anywhere among the words; what is left
// is the command and its arguments.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace quorlane {

struct GlobalOptions {
    std::vector<std::filesystem::path> settings;      // each --settings FILE, in the order given
    std::vector<std::filesystem::path> clockFolders;  // each --clocks FOLDER, in the order given
    std::string device;                               // --device PORT: a device path or an rfc2217:// or tcp:// address
    int codePage = 0;                                 // --codepage N
    bool help = false;                                // --help or -h
    std::string badOption;            // the first unknown or incomplete option before the command
    std::vector<std::string> words;  // the command and its arguments

    // Whether the run is on several clocks: --settings more than once, or --clocks.
    bool severalClocks() const { return settings.size() > 1 || !clockFolders.empty(); }
};

// The options in `args`, or nothing after saying on `err` why a value cannot
// be used (a code page that is not one).
std::optional<GlobalOptions> parseGlobalOptions(const std::vector<std::string>& args, std::ostream& err);

}  // namespace quorlane
