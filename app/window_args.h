#pragma once
// The window program's own command line: --settings FILE and --help (Qt's
// options, such as -platform, are taken out by QApplication before this).

#include <QStringList>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "settings_location.h"

namespace quorlane {

struct WindowArgs {
    std::optional<std::filesystem::path> settings;  // --settings FILE
    int codePage = 0;                               // --codepage N; 0 when not given
    bool help = false;
    std::string error;  // what was wrong with the arguments; empty when nothing
};

// `args` without the program's name.
WindowArgs parseWindowArgs(const QStringList& args);
// The same from the program's own arguments (what QApplication left of
// them), taken as bytes: a file named in any encoding is found.
WindowArgs parseWindowArgs(int argc, char** argv);

// Whether the arguments ask for the help, which is given without a display.
bool asksForHelp(int argc, char** argv);

std::string windowHelp(const SettingsLocation& inUse, int codePage = 0);

// Prints the help for the arguments of the running QCoreApplication.
int printWindowHelp(std::ostream& out);

}  // namespace quorlane
