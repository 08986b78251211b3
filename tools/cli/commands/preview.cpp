// preview [--at TIME]: what the clock shows now, or at a given UTC time.

#include <cstdio>
#include <optional>
#include <ostream>

#include "cli.h"
#include "cli_checks.h"
#include "cli_command.h"
#include "clock.h"
#include "clock_preview.h"
#include "profile.h"

namespace quorlane {
namespace {

// "YYYY-MM-DDTHH:MM:SSZ", a valid UTC date and time, or nothing.
std::optional<SysSeconds> parseUtcTime(const std::string& text) {
    // sscanf's return of 6 does not prove the trailing 'Z' matched, because %n is not counted;
    // requiring used == 20 does. The fixed length of 20 also rejects any trailing text.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    if (text.size() != 20 || std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 ||
        used != 20)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month(unsigned(mo)), std::chrono::day(unsigned(d))};
    // %2d accepts a sign, so "-1" can reach here and needs the lower bounds. A negative month or
    // day wraps to a large unsigned value, and date.ok() rejects it, as it does the 29th of
    // February in a common year.
    if (!date.ok() || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) return std::nullopt;
    // The midnight of the date plus the clock fields: "…T01:30:05Z" adds 1 h, 30 min and 5 s to
    // sys_days.
    return SysSeconds{std::chrono::sys_days{date}} + std::chrono::hours{h} + std::chrono::minutes{mi} +
           std::chrono::seconds{s};
}

void printPreview(ClockContext& context, SysSeconds utc) {
    for (const PreviewLine& line : previewDisplay(context.profile, utc, context.env.clock.localYear())) {
        char slot[8];
        // "%.2d" pads the slot to at least two digits, so 3 prints as "03" and 12 as "12".
        std::snprintf(slot, sizeof slot, "%.2d", line.slot);
        context.env.out << slot << '\t' << line.name << '\t' << formatShownTime(line.shown.time, true) << '\n';
    }
}

int showPreview(ClockContext& context, const Arguments& arguments) {
    if (const std::string* at = arguments.value("--at")) {
        // A time given with --at does not depend on the host clock.
        const std::optional<SysSeconds> utc = parseUtcTime(*at);
        // A malformed --at is a usage error, and nothing is printed on standard output.
        if (!utc) return usageError(context.env.err, "the time is given as YYYY-MM-DDTHH:MM:SSZ (UTC), not '" + *at + "'");
        printPreview(context, *utc);
        return kExitOk;
    }
    // The instant is read before the warning, so a slow warning does not shift the preview.
    const SysSeconds now = context.env.clock.nowUtc();
    warnHostClock(context.env.clock, context.env.err);
    printPreview(context, now);
    return kExitOk;
}

}  // namespace

Command previewCommand() {
    return {.name = "preview",
            .arguments = {Argument::flagWithValue("--at", "YYYY-MM-DDTHH:MM:SSZ")},
            .description =
                "  Shows what the clock displays now (or at the given UTC time) for every shown city:\n"
                "  slot, name and date and time as YYYY-MM-DD HH:MM, tab-separated, in 24-hour form.\n",
            .handler = showPreview};
}

}  // namespace quorlane
