#pragma once
// Which settings file a run uses, the same rule for the window and the command
// line: the file named with --settings; else Setting.ini beside the program
// when it exists (portable use); else the per-user file, whose folder is made
// on the first write, never at start-up.

#include <filesystem>
#include <optional>
#include <string>

#include "profile.h"

class QString;

namespace quorlane {

// A path Qt gives as text (an argument, a standard folder) as the bytes the
// file system knows it by.
std::filesystem::path toFilesystemPath(const QString& path);

// Where a settings file may be found for this run.
struct SettingsPlaces {
    std::filesystem::path programDir;   // the folder of the running program
    std::filesystem::path perUserFile;  // see perUserSettingsFile()

    // The running program's folder and this user's file (needs a QCoreApplication).
    static SettingsPlaces ofThisProgram();
};

struct SettingsLocation {
    enum class Source { Named, BesideProgram, PerUser };

    std::filesystem::path path;
    Source source = Source::Named;

    // Sets `profile` up for this place: the per-user folder is created on the
    // first change (never before), and a failed write also says how to name
    // another file.
    void prepare(Profile& profile) const;
};

SettingsLocation chooseSettingsFile(const std::optional<std::filesystem::path>& named, const SettingsPlaces& places);

// $XDG_CONFIG_HOME/quorlane/Setting.ini, normally ~/.config/quorlane/Setting.ini.
// XDG_CONFIG_HOME that
// is not a whole path is ignored; without HOME the user's home folder from the
// system's user list serves. Empty when there is no home folder at all.
std::filesystem::path perUserSettingsFile();

// Why the chosen file cannot serve as it stands, as "path: reason", or empty:
// it is no regular file (a folder, device, FIFO or socket), it exists but
// cannot be read, or it is missing and so is the folder it would be created
// in (the per-user folder excepted: it is made on the first write), or there
// is no home folder for the per-user file.
std::string settingsFileProblem(const SettingsLocation& location);

// Said wherever the settings file cannot be read or written.
inline constexpr const char* kOtherSettingsFileHint = "To use another settings file, name it with --settings FILE.";

// The lines that end both programs' help: the order of choice, and the file in
// use with what its text is read as (`codePage`: the one named with --codepage, or 0).
std::string settingsHelpText(const SettingsLocation& inUse, int codePage = 0);

}  // namespace quorlane
