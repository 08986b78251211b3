// Every zone of this system's time-zone database taken as a city: none is
// refused, and every year in which the clock then shows another time than the
// database, at a transition, at a change of its own or on the 1st or 16th of
// a month, is a year the zone's notes name.

#include <gtest/gtest.h>

#include <iostream>

#include "zone_survey.h"
#include "zone_test_table.h"

using namespace quorlane;
using quorlane::test::kZoneTestYear;

TEST(ZoneSurvey, EveryZoneOfTheSystemIsTakenAndItsWrongYearsNamed) {
    const TimeZoneDatabase database(kSystemZoneFolder);
    int right = 0, named = 0;
    for (const test::ZoneVerdict& v : test::surveyDatabase(database, kZoneTestYear)) {
        EXPECT_EQ(v.error, "") << v.name;
        EXPECT_TRUE(v.allNamed()) << v.name << ": " << v.digest;
        // The analysis finds what the survey finds, at the exact instants.
        const ZoneAnalysis a = analyseZone(v.name, kZoneTestYear);
        for (int y : v.wrongYears) EXPECT_NE(std::count(a.wrongYears.begin(), a.wrongYears.end(), y), 0) << v.name << " " << y;
        ++(v.right() ? right : named);
    }
    EXPECT_GT(right, 590);
    std::cout << right << " zones right at every instant, " << named << " wrong in the years their notes name\n";
}

TEST(ZoneSurvey, ReadsTheYearsANoteNames) {
    const std::pair<const char*, std::set<int>> cases[] = {
        {"The clock will show a wrong time at some point in 2029 to 2033.", {2029, 2030, 2031, 2032, 2033}},
        {"2029 has more than one daylight-saving period", {2029}},
        {"in 2027, 2030 to 2031 and 2035", {2027, 2030, 2031, 2035}},
        {"on 2028-03-26 02:00", {2028}},
        {"from +03:00 to +04:00", {}},
    };
    for (const auto& [text, years] : cases) EXPECT_EQ(test::yearsNamedIn(text), years) << text;
}
