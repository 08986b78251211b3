// cities, display, table, apply-rule and messages: what the settings file
// holds and what Send would make of it.

#include <ostream>

#include "city_list.h"
#include "cli.h"
#include "cli_checks.h"
#include "cli_command.h"
#include "cli_commands.h"
#include "clock.h"
#include "device_commands.h"
#include "dst_rule.h"
#include "dst_table.h"
#include "profile.h"

namespace quorlane {

int citiesCommand(ClockContext& context, const Arguments&) {
    for (const std::string& name : cityNames(context.profile)) {
        const StoredCity city = readCity(context.profile, name);
        context.env.out << name << '\t' << city.attr << '\t' << city.rule << '\n';
    }
    return kExitOk;
}

int displayCommand(ClockContext& context, const Arguments&) {
    for (const std::string& name : displayNames(context.profile)) context.env.out << name << '\n';
    return kExitOk;
}

// storedCityName has already reported a bad name, so only the usage status is left to return. A
// city without DST is said on standard error, and the command still exits 0.
int tableCommand(ClockContext& context, const Arguments& arguments) {
    const std::string name = storedCityName(context, arguments.words[0]);
    if (name.empty()) return kExitUsage;
    // Rows start from the clock's local year, the same year check and Send work from.
    auto rows = dstTableRows(context.profile, name, context.env.clock.localYear());
    if (rows.empty()) context.env.err << name << " does not apply daylight-saving time.\n";
    for (const DstRow& row : rows) context.env.out << row.year << '\t' << row.start << '\t' << row.end << '\n';
    return kExitOk;
}

int applyRuleCommand(ClockContext& context, const Arguments& arguments) {
    const std::string name = storedCityName(context, arguments.words[0]);
    if (name.empty()) return kExitUsage;
    // A failure from ApplyDstRule goes to standard error with the usage status. Success prints
    // nothing.
    WriteResult result = ApplyDstRule(context.profile, context.env.clock, name);
    if (!result) {
        context.env.err << "quorlane-cli: " << result.error << '\n';
        return kExitUsage;
    }
    return kExitOk;
}

int messagesCommand(ClockContext& context, const Arguments&) {
    const std::vector<std::string> display = displayNames(context.profile);
    // Nothing printed would be taken for what Send transmits: Send refuses this list.
    if (const std::string refusal = sendRefusal(context.profile, display); !refusal.empty()) {
        context.env.err << "quorlane-cli: " << refusal << '\n';
        return kExitUsage;
    }
    // Warnings go to standard error before any message, so standard output holds only the
    // messages.
    warnMissingDst(context.profile, context.env.clock, context.env.err);
    // Each message is taken by value so that its device line end can be trimmed without touching
    // the list.
    for (std::string message : sendMessages(context.profile, context.env.clock, display)) {
        // One message a line: the line end is the terminal's, not the device's.
        if (message.size() >= 2 && message.compare(message.size() - 2, 2, "\r\n") == 0) message.resize(message.size() - 2);
        context.env.out << message << '\n';
    }
    return kExitOk;
}

}  // namespace quorlane
