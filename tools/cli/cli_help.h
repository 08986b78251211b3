#pragma once
// quorlane-cli's help: the usage text around the command list. What each
// command does is said by the command itself (cli_command.h).

#include <string>

namespace quorlane {

struct SettingsLocation;

// The whole help: every command, then the settings file in use and what its
// text is read as (`codePage`: the one named with --codepage, or 0). It reads
// the settings file to tell its encoding, so only when asked for.
std::string fullHelp(const SettingsLocation& location, int codePage);

}  // namespace quorlane
