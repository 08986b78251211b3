#pragma once
// The clocks a run of quorlane-cli works on. One settings file is one clock,
// named by the file's base name ("studio" for /etc/quorlane/studio.ini); that
// name goes in front of each line the clock's command prints when a run has
// several.

#include <filesystem>
#include <string>
#include <vector>

#include "settings_location.h"

namespace quorlane {

struct GlobalOptions;

struct ClockFile {
    std::string name;  // the file's name without ".ini"
    SettingsLocation location;
};

struct ClockChoice {
    std::vector<ClockFile> clocks;
    std::string problem;  // why the run cannot start, or empty
};

// The clock a settings file is: its file name without the extension .ini (in
// any letter case); a file named otherwise keeps its whole name.
std::string clockName(const std::filesystem::path& file);

// Every settings file (*.ini, in any letter case) in `folder`, sorted by
// name: everything so named but folders, hidden files left out. One that
// cannot be read (a dangling link) is kept, so that its clock fails, named.
// A folder that cannot be read, or holds none, gives the problem instead.
ClockChoice settingsFilesIn(const std::filesystem::path& folder);

// The files each --settings names, then those of each --clocks folder; the
// one chooseSettingsFile() picks when neither is given. Two files giving one
// name are refused: their output could not be told apart.
ClockChoice chooseClocks(const GlobalOptions& options, const SettingsPlaces& places);

}  // namespace quorlane
