// Every command of quorlane-cli in one place: adding a command is adding a
// row here, a description in cli_help.cpp and its function.

#include "cli_command.h"
#include "cli_commands.h"
#include "cli_help.h"
#include "cli_status.h"

namespace quorlane {

const std::vector<Command>& commandTable() {
    using A = Argument;
    static const std::vector<Command> table = {
        {"cities", {}, citiesHelp(), citiesCommand},
        {"display", {}, displayHelp(), displayCommand},
        {"table", {A::word("CITY")}, tableHelp(), tableCommand},
        {"apply-rule", {A::word("CITY")}, applyRuleHelp(), applyRuleCommand},
        {"messages", {}, messagesHelp(), messagesCommand},
        {"send", {}, sendHelp(), sendCommand},
        {"sync", {A::flag("--require-synced")}, syncHelp(), syncCommand, false, syncClocks},
        {"format", {A::word("12|24")}, formatHelp(), formatCommand},
        {"zone", {A::word("CITY"), A::word("ZONE")}, zoneHelp(), zoneCommand},
        {"preview", {A::flagWithValue("--at", "YYYY-MM-DDTHH:MM:SSZ")}, previewHelp(), previewCommand},
        {"check", {A::flag("--take")}, checkHelp(), checkCommand},
        {"upkeep", {A::flag("--no-sync"), A::flag("--require-synced")}, upkeepHelp(), upkeepCommand},
        {"history", {A::flagWithValue("-n", "N"), A::flag("--json"), A::flag("--all")}, historyHelp(), historyCommand,
         false, historyClocks},
        {"ports", {}, portsHelp(), portsCommand, false, portsClocks},
        {"status",
         {A::flag("--json"), A::flagWithOptionalValue("--prometheus", "FILE"),
          A::flagWithValue("--sync-warning", "MINUTES"), A::flagWithValue("--dst-critical", "DAYS")},
         statusHelp(), statusCommand, false, statusClocks},
        {"help", {A::optionalWord("COMMAND")}, helpHelp(), helpCommand, true},
    };
    return table;
}

}  // namespace quorlane
