#pragma once
// quorlane-cli's help: the usage text around the command list, and what each
// command does as its help shows it under its usage line.

#include <string>

namespace quorlane {

struct Arguments;
struct RunContext;
struct SettingsLocation;

// The whole help: every command, then the settings file in use and what its
// text is read as (`codePage`: the one named with --codepage, or 0). It reads
// the settings file to tell its encoding, so only when asked for.
std::string fullHelp(const SettingsLocation& location, int codePage);

// help [COMMAND]
int helpCommand(const RunContext& context, const Arguments& arguments);

// The description of each command, every line indented by two blanks.
std::string citiesHelp();
std::string displayHelp();
std::string tableHelp();
std::string applyRuleHelp();
std::string messagesHelp();
std::string sendHelp();
std::string syncHelp();
std::string formatHelp();
std::string zoneHelp();
std::string previewHelp();
std::string checkHelp();
std::string upkeepHelp();
std::string historyHelp();
std::string portsHelp();
std::string helpHelp();

}  // namespace quorlane
