// Every command of quorlane-cli, in the order the help lists them. A command
// is one unit in a file of its own under commands/ (name, arguments, help and
// handler); adding one is adding that file and its row here.

#include "cli_command.h"

namespace quorlane {

Command citiesCommand();
Command displayCommand();
Command tableCommand();
Command applyRuleCommand();
Command messagesCommand();
Command sendCommand();
Command syncCommand();
Command formatCommand();
Command zoneCommand();
Command previewCommand();
Command checkCommand();
Command upkeepCommand();
Command historyCommand();
Command portsCommand();
Command statusCommand();
Command helpCommand();

const std::vector<Command>& commandTable() {
    static const std::vector<Command> table = {
        citiesCommand(),
        displayCommand(),
        tableCommand(),
        applyRuleCommand(),
        messagesCommand(),
        sendCommand(),
        syncCommand(),
        formatCommand(),
        zoneCommand(),
        previewCommand(),
        checkCommand(),
        upkeepCommand(),
        historyCommand(),
        portsCommand(),
        statusCommand(),
        helpCommand(),
    };
    return table;
}

}  // namespace quorlane
