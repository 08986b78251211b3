// display: the cities the clock shows.

#include <ostream>

#include "city_list.h"
#include "cli.h"
#include "cli_command.h"
#include "profile.h"

namespace quorlane {
namespace {

int listDisplay(ClockContext& context, const Arguments&) {
    // One name per line in the order displayNames gives; an empty display prints nothing and still
    // succeeds.
    for (const std::string& name : displayNames(context.profile)) context.env.out << name << '\n';
    return kExitOk;
}

}  // namespace

Command displayCommand() {
    return {.name = "display",
            .arguments = {},
            .description = "  Lists the cities the clock shows, in slot order, one per line.\n",
            .handler = listDisplay};
}

}  // namespace quorlane
