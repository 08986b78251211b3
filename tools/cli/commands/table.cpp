// table CITY: a city's ten-year DST table.

#include <ostream>

#include "cli.h"
#include "cli_command.h"
#include "clock.h"
#include "dst_table.h"
#include "profile.h"

namespace quorlane {
namespace {

int showTable(ClockContext& context, const Arguments& arguments) {
    // An empty name ends with the usage status, and nothing is printed here on standard output.
    const std::string name = storedCityName(context, arguments.words[0]);
    if (name.empty()) return kExitUsage;
    // Rows start from the host clock's local year.
    auto rows = dstTableRows(context.profile, name, context.env.clock.localYear());
    // A city without DST is not an error: the note goes to standard error, standard output stays
    // empty and the exit status is OK.
    if (rows.empty()) context.env.err << name << " does not apply daylight-saving time.\n";
    for (const DstRow& row : rows) context.env.out << row.year << '\t' << row.start << '\t' << row.end << '\n';
    return kExitOk;
}

}  // namespace

Command tableCommand() {
    return {.name = "table",
            .arguments = {Argument::word("CITY")},
            .description = "  Shows the city's ten-year DST table as the window does: year, start, end.\n",
            .handler = showTable};
}

}  // namespace quorlane
