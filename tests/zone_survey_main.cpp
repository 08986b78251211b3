// Prints, for every zone of the database ($TZDIR or the system's), whether a
// city taken from it shows the zone's time at every instant of the ten years
// from the given year (default: this one), then the figures. Two builds'
// outputs compared line by line show what a change did to each zone.
//
//   zone_survey [YEAR]

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "dst_coverage.h"
#include "zone_survey.h"

using namespace quorlane;

int main(int argc, char** argv) {
    using namespace std::chrono;
    int startYear = int(year_month_day{floor<days>(system_clock::now())}.year());
    if (argc > 1) startYear = std::atoi(argv[1]);
    const TimeZoneDatabase database = TimeZoneDatabase::system();
    int right = 0, refused = 0, wrongNamed = 0, wrongUnnamed = 0;
    for (const test::ZoneVerdict& v : test::surveyDatabase(database, startYear)) {
        std::string verdict = "right";
        if (!v.error.empty()) {
            verdict = "refused";
            ++refused;
        } else if (!v.wrongYears.empty()) {
            const std::string years = formatYearList(std::vector<int>(v.wrongYears.begin(), v.wrongYears.end()));
            verdict = (v.allNamed() ? "wrong, named: " : "wrong, NOT named: ") + years;
            ++(v.allNamed() ? wrongNamed : wrongUnnamed);
        } else {
            ++right;
        }
        std::printf("%s\t%s\t%s\n", v.name.c_str(), verdict.c_str(), v.digest.c_str());
    }
    std::printf("# %s, %d to %d: %d names; %d right at every instant; %d wrong in years the notes name; "
                "%d wrong in years they do not name; %d refused\n",
                database.root().c_str(), startYear, startYear + kDstYears - 1,
                right + refused + wrongNamed + wrongUnnamed, right, wrongNamed, wrongUnnamed, refused);
    return wrongUnnamed + refused == 0 ? 0 : 1;
}
