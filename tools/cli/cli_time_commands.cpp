// zone, check and preview: cities from time zones, the check of the DST
// dates Send transmits, and what the clock shows at a moment.

#include <cstdio>
#include <optional>
#include <ostream>

#include "cli.h"
#include "cli_checks.h"
#include "cli_command.h"
#include "cli_commands.h"
#include "clock.h"
#include "clock_preview.h"
#include "profile.h"
#include "zone_analysis.h"
#include "zone_city.h"

namespace quorlane {
namespace {

// "YYYY-MM-DDTHH:MM:SSZ", a valid UTC date and time, or nothing.
std::optional<SysSeconds> parseUtcTime(const std::string& text) {
    // The length test and the %n count together require all twenty characters to be consumed, so
    // text after the Z is refused; %n is not counted in sscanf's return, hence 6 for six fields.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    if (text.size() != 20 || std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 ||
        used != 20)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month(unsigned(mo)), std::chrono::day(unsigned(d))};
    // year_month_day::ok refuses days the month lacks, such as 2023-02-29, and months outside 1 to
    // 12; the clock fields are checked by hand, so a second of 60 is refused.
    if (!date.ok() || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) return std::nullopt;
    // Example: 2024-03-10T02:30:00Z is the start of that UTC day plus two hours and thirty
    // minutes; no time zone is applied.
    return SysSeconds{std::chrono::sys_days{date}} + std::chrono::hours{h} + std::chrono::minutes{mi} +
           std::chrono::seconds{s};
}

void printPreview(ClockContext& context, SysSeconds utc) {
    // Each preview line is judged against the host clock's local year, and its slot is printed
    // with two digits, so slot 3 shows as 03.
    for (const PreviewLine& line : previewDisplay(context.profile, utc, context.env.clock.localYear())) {
        char slot[8];
        std::snprintf(slot, sizeof slot, "%.2d", line.slot);
        context.env.out << slot << '\t' << line.name << '\t' << formatShownTime(line.shown.time, true) << '\n';
    }
}

}  // namespace

int zoneCommand(ClockContext& context, const Arguments& arguments) {
    const std::string name = typedName(context, arguments.words[0]);
    if (name.empty()) return kExitUsage;
    // The zone is analysed for the host's local year and the city is written from that analysis;
    // the zone's notes go to standard error only after the success line.
    const ZoneAnalysis analysis = analyseZone(arguments.words[1], context.env.clock.localYear());
    const ZoneCityOutcome outcome = writeCityFromZone(context.profile, context.env.clock, name, analysis);
    if (!outcome.result) {
        context.env.err << "quorlane-cli: " << outcome.result.error << '\n';
        return kExitUsage;
    }
    context.env.out << (outcome.created ? "Created " : "Updated ") << outcome.name << " from " << analysis.zoneId
                    << ": Attr " << analysis.attr().format() << ", Rule " << analysis.rule.format() << '\n';
    for (const std::string& note : analysis.notes) context.env.err << analysis.zoneId << ": " << note << '\n';
    return kExitOk;
}

int checkCommand(ClockContext& context, const Arguments& arguments) {
    return runCheck(context.profile, context.env.clock, arguments.has("--take"), context.env.out, context.env.err);
}

int previewCommand(ClockContext& context, const Arguments& arguments) {
    if (const std::string* at = arguments.value("--at")) {
        // A time given with --at does not depend on the host clock.
        const std::optional<SysSeconds> utc = parseUtcTime(*at);
        if (!utc) return usageError(context.env.err, "the time is given as YYYY-MM-DDTHH:MM:SSZ (UTC), not '" + *at + "'");
        printPreview(context, *utc);
        return kExitOk;
    }
    // Without --at the time is the host's, so the host clock warning comes before the preview.
    const SysSeconds now = context.env.clock.nowUtc();
    warnHostClock(context.env.clock, context.env.err);
    printPreview(context, now);
    return kExitOk;
}

}  // namespace quorlane
