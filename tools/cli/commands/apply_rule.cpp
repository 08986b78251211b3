// apply-rule CITY: a city's ten year entries recomputed from its rule.

#include <ostream>

#include "cli.h"
#include "cli_command.h"
#include "dst_rule.h"
#include "profile.h"

namespace quorlane {
namespace {

// An empty stored name ends the command with the usage status; a failure from ApplyDstRule is
// printed with the program's prefix and also ends it so, and success prints nothing.
int applyRule(ClockContext& context, const Arguments& arguments) {
    const std::string name = storedCityName(context, arguments.words[0]);
    if (name.empty()) return kExitUsage;
    WriteResult result = ApplyDstRule(context.profile, context.env.clock, name);
    if (!result) {
        context.env.err << "quorlane-cli: " << result.error << '\n';
        return kExitUsage;
    }
    return kExitOk;
}

}  // namespace

Command applyRuleCommand() {
    return {.name = "apply-rule",
            .arguments = {Argument::word("CITY")},
            .description = "  Recomputes the city's ten year entries from its rule, as Add and Edit do.\n",
            .handler = applyRule};
}

}  // namespace quorlane
