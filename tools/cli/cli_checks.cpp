#include "cli_checks.h"

#include <optional>
#include <ostream>
#include <sstream>

#include "city_check.h"
#include "city_list.h"
#include "clock.h"
#include "dst_coverage.h"

namespace quorlane {

namespace {

// check's own statuses (the other commands' are ExitCode in cli.h): 1 a city
// needs the operator, 2 a change could not be written.
constexpr int kCheckFine = 0;
constexpr int kCheckNeedsOperator = 1;
constexpr int kCheckWriteFailed = 2;

void printRows(const CityCheck& c, std::ostream& out) {
    for (const CheckRow& row : checkRows(c)) {
        if (row.what.empty()) continue;  // an unknown zone is reported on standard error
        out << c.city << '\t' << row.source << '\t' << row.what << '\t' << row.stored << '\t' << row.proposed << '\n';
    }
}

void explain(const CityCheck& c, std::ostream& err) {
    if (c.zone && !c.zone->zone.ok()) err << "quorlane-cli: " << c.city << ": " << c.zone->zone.error << '\n';
    if (const std::string text = unfillableText(c); !text.empty())
        err << "quorlane-cli: " << text << ". Give it a zone ('quorlane-cli zone " << c.city
            << " ZONE'), switch on its rule in the window's city editor, or set those years in the window's DST table.\n";
}

std::string tookText(const CityCheck& c) {
    if (c.fill == FillSource::Zone) return "Took the zone's values for " + c.city;
    return "Filled " + formatYearList(c.missingYears) + " of " + c.city + " from its rule";
}

}  // namespace

int runCheck(Profile& profile, const Clock& clock, bool take, std::ostream& out, std::ostream& err, CheckTally* tally) {
    CheckTally ignored;
    CheckTally& counted = tally ? *tally : ignored;
    // Taking builds on the file as checked: both under one lock, and all of
    // it written at the end in one go, or none of it.
    std::optional<Profile::Change> change;
    if (take && !change.emplace(profile)) {
        err << "quorlane-cli: " << change->result().error << '\n';
        return kCheckWriteFailed;
    }
    const std::vector<CityCheck> checks = checkCities(profile, clock.localYear());
    if (checks.empty()) err << "No city applies daylight-saving time or follows a time zone.\n";
    bool attention = false;
    // What was taken is said once it is stored.
    std::ostringstream report, rows;
    std::ostream& shown = take ? static_cast<std::ostream&>(report) : out;
    for (const CityCheck& c : checks) {
        // Nothing Take writes mends these: said, but no cause for the exit status.
        if (!c.wrongText.empty()) err << "warning: " << c.wrongText << '\n';
        if (!c.impossibleText.empty()) err << "warning: " << c.impossibleText << '\n';
        if (!c.needsAttention()) continue;
        printRows(c, shown);
        printRows(c, rows);
        explain(c, err);
        if (take && c.canTake()) {
            if (WriteResult r = takeCityCheck(profile, c); !r) {
                out << rows.str();
                err << "quorlane-cli: " << r.error << '\n';
                return kCheckWriteFailed;
            }
            report << tookText(c) << '\n';
            ++counted.taken;
        }
        if (!take || !c.takeMendsAll()) {
            attention = true;
            counted.needOperator.push_back(c.city);
        }
    }
    if (change) {
        if (WriteResult stored = change->commit(); !stored) {
            out << rows.str();
            err << "quorlane-cli: " << stored.error << '\n';
            return kCheckWriteFailed;
        }
    }
    if (take) out << report.str();
    return attention ? kCheckNeedsOperator : kCheckFine;
}

void warnMissingDst(const Profile& profile, const Clock& clock, std::ostream& err) {
    for (const MissingDst& m : missingDstOf(profile, displayNames(profile), clock.localYear()))
        err << "warning: " << missingDstText(m) << " See 'quorlane-cli check'.\n";
}

bool warnHostClock(const Clock& clock, std::ostream& err) {
    const std::string warning = hostClockWarning(clock.hostClockState());
    if (warning.empty()) return false;
    err << warning << '\n';
    return true;
}

}  // namespace quorlane
