#pragma once
// The functions that run quorlane-cli's commands, by the file that holds them.
// commandTable() names each with its arguments and help.

namespace quorlane {

struct Arguments;
struct ClockContext;

// cli_city_commands.cpp: the city lists and what Send would transmit.
int citiesCommand(ClockContext& context, const Arguments& arguments);
int displayCommand(ClockContext& context, const Arguments& arguments);
int tableCommand(ClockContext& context, const Arguments& arguments);
int applyRuleCommand(ClockContext& context, const Arguments& arguments);
int messagesCommand(ClockContext& context, const Arguments& arguments);

// cli_device_commands.cpp: the commands that talk to the clock.
int sendCommand(ClockContext& context, const Arguments& arguments);
int syncCommand(ClockContext& context, const Arguments& arguments);
int formatCommand(ClockContext& context, const Arguments& arguments);

// cli_time_commands.cpp: time zones, the check of the DST dates, the preview.
int zoneCommand(ClockContext& context, const Arguments& arguments);
int checkCommand(ClockContext& context, const Arguments& arguments);
int previewCommand(ClockContext& context, const Arguments& arguments);

// cli_upkeep.cpp: check --take, Send when needed and Sync, for a timer.
int upkeepCommand(ClockContext& context, const Arguments& arguments);

// cli_history.cpp: what device commands did, from the history file.
int historyCommand(ClockContext& context, const Arguments& arguments);

// cli_ports.cpp
int portsCommand(ClockContext& context, const Arguments& arguments);

}  // namespace quorlane
