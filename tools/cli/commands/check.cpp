// check [--take]: the DST dates Send transmits, against the zones and rules.

#include "cli_checks.h"
#include "cli_command.h"
#include "cli.h"

namespace quorlane {
namespace {

// --take is passed on as a flag, and the exit status is runCheck's own, which the description
// gives as 0 when nothing needs attention and 1 otherwise.
int checkDates(ClockContext& context, const Arguments& arguments) {
    return runCheck(context.profile, context.env.clock, arguments.has("--take"), context.env.out, context.env.err);
}

}  // namespace

// check takes no city word: every city is covered in one call.
Command checkCommand() {
    return {.name = "check",
            .arguments = {Argument::flag("--take")},
            .description =
                "  Checks every city that applies DST or follows a time zone over the ten years\n"
                "  Send transmits: years with no DST dates, and what differs from the zone now.\n"
                "  One line each: city, source (zone, \"rule\" or \"-\"), year (or Attr), stored\n"
                "  value (\"missing\" when none), the value to take, tab-separated. Exit status 0\n"
                "  when nothing needs attention, 1 otherwise. --take writes the zone's values\n"
                "  for a city taken from a zone and fills the missing years of a city that uses\n"
                "  its rule from that rule; a city with neither is named with what to do.\n",
            .handler = checkDates};
}

}  // namespace quorlane
