// zone CITY ZONE: a city created or updated from a time zone.

#include <ostream>

#include "cli.h"
#include "cli_command.h"
#include "clock.h"
#include "profile.h"
#include "zone_analysis.h"
#include "zone_city.h"

namespace quorlane {
namespace {

// Handler for "zone CITY ZONE": words[0] is the city and words[1] the zone. It exits with
// kExitUsage when the name is rejected or the write fails, otherwise with kExitOk.
int cityFromZone(ClockContext& context, const Arguments& arguments) {
    const std::string name = typedName(context, arguments.words[0]);
    // An empty name from typedName stops the command before any zone is analysed.
    if (name.empty()) return kExitUsage;
    // The analysis is made for the clock's current local year.
    const ZoneAnalysis analysis = analyseZone(arguments.words[1], context.env.clock.localYear());
    const ZoneCityOutcome outcome = writeCityFromZone(context.profile, context.env.clock, name, analysis);
    // Nothing goes to standard output on failure, only the error on standard error.
    if (!outcome.result) {
        context.env.err << "quorlane-cli: " << outcome.result.error << '\n';
        return kExitUsage;
    }
    // "Created" or "Updated" follows outcome.created. The summary goes to standard output first,
    // then each analysis note goes to standard error behind the zone id.
    context.env.out << (outcome.created ? "Created " : "Updated ") << outcome.name << " from " << analysis.zoneId
                    << ": Attr " << analysis.attr().format() << ", Rule " << analysis.rule.format() << '\n';
    for (const std::string& note : analysis.notes) context.env.err << analysis.zoneId << ": " << note << '\n';
    return kExitOk;
}

}  // namespace

Command zoneCommand() {
    return {.name = "zone",
            .arguments = {Argument::word("CITY"), Argument::word("ZONE")},
            .description =
                "  Creates the city (or updates it, keeping its place in the lists) from a time zone\n"
                "  such as Europe/Paris: offset, DST advance, rule and ten year entries, as the\n"
                "  city editor's Zone... does. When no weekday rule fits the zone's dates, the year\n"
                "  entries come from the zone's transitions and a note says so.\n",
            .handler = cityFromZone};
}

}  // namespace quorlane
