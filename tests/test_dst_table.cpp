/*
 * Checks how the DST table for one city is built from a settings profile: each stored year entry
 * is shown as start and end times exactly as written, impossible values included, over ten years
 * counted from the viewing year. Each test writes INI-style text to a temporary settings file
 * through TempSettings, opens it as a Profile, and calls the table, coverage or date-check
 * functions on that profile. The coverage checks list the years a DST-applying city has no usable
 * period for, and merge runs of those years into ranges for the operator's message. The date
 * checks list stored entries that are no real date of their year.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dst_coverage.h"
#include "dst_table.h"
#include "profile.h"
#include "temp_settings.h"

namespace quorlane {
namespace {

// One formatDstTime input and the exact text expected; the fields are passed as written, so values
// out of range are allowed on purpose.
struct TimeCase {
    int month, day, hour, minute;
    const char* text;
};

class FormatDstTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(FormatDstTime, ShowsFieldsAsStored)
{
    const TimeCase& c = GetParam();
    // A month outside 1 to 12 is shown as its number in brackets, so 13 becomes "(13)" and -1
    // becomes "(-1)". Day, hour and minute are zero-padded to two digits and are not range-checked
    // in these cases, so 99 stays "99" and hour 24 stays "24".
    EXPECT_EQ(formatDstTime(c.month, c.day, c.hour, c.minute), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FormatDstTime,
    ::testing::Values(TimeCase{3, 25, 1, 0, "Mar 25, 01:00"}, TimeCase{1, 1, 0, 0, "Jan 01, 00:00"},
                      TimeCase{12, 31, 23, 59, "Dec 31, 23:59"}, TimeCase{2, 29, 2, 0, "Feb 29, 02:00"},
                      TimeCase{5, 9, 7, 5, "May 09, 07:05"}, TimeCase{9, 30, 12, 30, "Sep 30, 12:30"},
                      // impossible values written by hand: shown, never a crash
                      TimeCase{4, 31, 24, 0, "Apr 31, 24:00"}, TimeCase{13, 5, 1, 0, "(13) 05, 01:00"},
                      TimeCase{0, 0, 0, 0, "(0) 00, 00:00"}, TimeCase{-1, 99, 99, 99, "(-1) 99, 99:99"}));

// Joins each DstRow's year, start and end with '|' so a whole row compares as one string, keeping
// the row order.
std::vector<std::string> flatten(const std::vector<DstRow>& rows)
{
    std::vector<std::string> out;
    for (const DstRow& r : rows)
        out.push_back(r.year + "|" + r.start + "|" + r.end);
    return out;
}

// Shared settings text with a section per city. An entry's first eight digits are the start as
// month, day, hour and minute, and the last eight are the end, so Paris 2007 reads Mar 25, 01:00
// to Oct 28, 02:00. The tests expect Delhi, Lost and Short to apply no DST. Odd holds an
// impossible entry and a four-character one.
constexpr const char* kCities =
    "[Paris]\nAttr=+010010100\n2007=0325010010280200\n2008=0330010010260200\n"
    "[Sydney]\nAttr=+100010100\n2007=1028020003250300\n"
    "[Delhi]\nAttr=+053000000\n2007=0325010010280200\n"
    "[Lost]\nRule=14002010040090200\n2007=0325010010280200\n"
    "[Short]\nAttr=+0100\n"
    "[Odd]\nAttr=+010010100\n2007=1331240002300000\n2008=0325\n";

TEST(DstTableRows, TenRowsFromTheCurrentYear)
{
    test::TempSettings settings(kCities);
    const Profile profile(settings.path());
    // With 2007 as the viewing year the table opens at 2007. The year column has a blank on each
    // side, which rowYearKey strips.
    const std::vector<std::string> rows = flatten(dstTableRows(profile, "Paris", 2007));
    // Ten rows, 2007 to 2016, however many years the section stores.
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0], " 2007 |Mar 25, 01:00|Oct 28, 02:00");
    EXPECT_EQ(rows[1], " 2008 |Mar 30, 01:00|Oct 26, 02:00");
    // years never written show the default entry
    EXPECT_EQ(rows[2], " 2009 |Jan 01, 00:00|Jan 01, 00:00");
    // The last row is the viewing year plus nine.
    EXPECT_EQ(rows[9], " 2016 |Jan 01, 00:00|Jan 01, 00:00");
}

TEST(DstTableRows, EndEarlierThanStartShownAsStored)
{
    test::TempSettings settings(kCities);
    // The lookup is written as "sydney" against a [Sydney] section and still finds it. An end
    // earlier in the year than the start is neither swapped nor corrected.
    EXPECT_EQ(flatten(dstTableRows(Profile(settings.path()), "sydney", 2007)).front(),
              " 2007 |Oct 28, 02:00|Mar 25, 03:00");
}

TEST(DstTableRows, ViewedLaterShowsOnlyTheYearsStillAhead)
{
    test::TempSettings settings(kCities);
    // With 2008 as the viewing year, 2007 drops off and the ten rows run from 2008 to 2017.
    const std::vector<std::string> rows = flatten(dstTableRows(Profile(settings.path()), "Paris", 2008));
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0], " 2008 |Mar 30, 01:00|Oct 26, 02:00");
    EXPECT_EQ(rows[9], " 2017 |Jan 01, 00:00|Jan 01, 00:00");
}

TEST(DstTableRows, ImpossibleAndShortEntriesShownAsStored)
{
    test::TempSettings settings(kCities);
    const std::vector<std::string> rows = flatten(dstTableRows(Profile(settings.path()), "Odd", 2007));
    ASSERT_EQ(rows.size(), 10u);
    // The start half gives month 13 and hour 24. The end half of the same entry gives Feb 30,
    // which is still shown.
    EXPECT_EQ(rows[0], " 2007 |(13) 31, 24:00|Feb 30, 00:00");
    // The four-character 2008 entry fills only the start month and day. Missing fields read as
    // zero, so the end month 0 shows as "(0)".
    EXPECT_EQ(rows[1], " 2008 |Mar 25, 00:00|(0) 00, 00:00");
}

TEST(DstTableRows, DisabledCitiesHaveNoRows)
{
    test::TempSettings settings(kCities);
    const Profile profile(settings.path());
    // Each of these names gives an empty table rather than ten default rows: Delhi, Lost, Short, a
    // city with no section, and the empty name.
    for (const char* name : {"Delhi", "Lost", "Short", "Unknown", ""}) {
        EXPECT_FALSE(cityAppliesDst(profile, name)) << name;
        EXPECT_TRUE(dstTableRows(profile, name, 2007).empty()) << name;
    }
    // Paris, read from the same file, shows that the profile itself was read.
    EXPECT_TRUE(cityAppliesDst(profile, "Paris"));
}

TEST(DstTableRows, MissingFileHasNoRows)
{
    // With no settings text given, Paris is not found and the table is empty instead of holding
    // default rows.
    test::TempSettings settings;
    EXPECT_TRUE(dstTableRows(Profile(settings.path()), "Paris", 2007).empty());
}

TEST(RowYearKey, TakesTheFourCharactersAfterTheBlank)
{
    // rowYearKey skips the leading blank and takes at most four characters, so a shorter or empty
    // key yields whatever is there.
    EXPECT_EQ(rowYearKey(" 2007 "), "2007");
    EXPECT_EQ(rowYearKey(" 12"), "12");
    EXPECT_EQ(rowYearKey(""), "");
}

TEST(DstCoverage, YearListsReadAsRanges)
{
    // Consecutive years merge into "a to b", separate years are joined by commas, and an empty
    // list gives an empty string.
    EXPECT_EQ(formatYearList({}), "");
    EXPECT_EQ(formatYearList({2031}), "2031");
    EXPECT_EQ(formatYearList({2031, 2032}), "2031 to 2032");
    EXPECT_EQ(formatYearList({2027, 2031, 2032, 2033, 2035}), "2027, 2031 to 2033, 2035");
}

TEST(DstCoverage, MissingYearsOfCitiesThatApplyDst)
{
    // Paris: 2007 and 2008 stored; Sydney: 2007 only, and 2009 empty; Delhi
    // applies no DST, Lost has no Attr: nothing runs out for them.
    test::TempSettings settings(std::string(kCities) + "[Sydney]\n2009=\n");
    const Profile profile(settings.path());
    // Paris stores 2007 and 2008, so from 2007 the missing years are 2009 to 2016. From 2008 the
    // first missing year is still 2009.
    EXPECT_EQ(missingDstYears(profile, "Paris", 2007), (std::vector<int>{2009, 2010, 2011, 2012, 2013, 2014, 2015, 2016}));
    EXPECT_EQ(missingDstYears(profile, "Paris", 2008).front(), 2009);
    // Sydney stores only 2007, and the appended empty 2009 entry still counts as missing, which
    // leaves 2008 to 2016: nine years.
    EXPECT_EQ(missingDstYears(profile, "Sydney", 2007).size(), 9u);
    for (const char* name : {"Delhi", "Lost", "Short", "Unknown"}) EXPECT_TRUE(missingDstYears(profile, name, 2007).empty()) << name;

    // Duplicates and cities that apply no DST drop out. Odd stays because its impossible 2007 and
    // 2008 entries count as present, while 2009 on is missing.
    const std::vector<MissingDst> shown = missingDstOf(profile, {"Delhi", "Paris", "Paris", "Odd"}, 2007);
    ASSERT_EQ(shown.size(), 2u);  // Paris once, and Odd, which has only 2007 and 2008
    EXPECT_EQ(shown[0].city, "Paris");
    // The message wording, "those years" or "that year", follows how many years are listed. The
    // years appear in the same range form that formatYearList gives.
    EXPECT_EQ(missingDstText(shown[0]),
              "Paris applies DST but has no dates for 2009 to 2016: the clock is sent no DST period for those years.");
    EXPECT_EQ(missingDstText({"Rome", {2016}}),
              "Rome applies DST but has no dates for 2016: the clock is sent no DST period for that year.");
}

// The clock is sent "no DST" for a year whose start equals its end, as for a
// missing one (what Add stores with "Use rules" clear); the bytes are not at
// stake here, only what the operator is told.
TEST(DstCoverage, AStartEqualToItsEndCountsAsMissing)
{
    // One city section's text and the years missingDstYears should report from 2007.
    struct Case {
        const char* name;
        const char* section;
        std::vector<int> missing;
    };
    const Case cases[] = {
        {"the default entry stored", "Attr=+010010100\n2007=0101000001010000\n2008=0325010010280200\n",
         {2007, 2009, 2010, 2011, 2012, 2013, 2014, 2015, 2016}},
        {"any equal halves", "Attr=+010010100\n2007=0325010003250100\n2008=0325010010280200\n",
         {2007, 2009, 2010, 2011, 2012, 2013, 2014, 2015, 2016}},
        {"one minute apart is a period", "Attr=+010010100\n2007=0325010003250101\n2008=0325010010280200\n",
         {2009, 2010, 2011, 2012, 2013, 2014, 2015, 2016}},
        // A zone without DST in a year stores exactly this: its check judges it.
        {"a zone city's empty year", "Attr=+010010100\nZone=Europe/Paris\n2007=0101000001010000\n",
         {2008, 2009, 2010, 2011, 2012, 2013, 2014, 2015, 2016}},
        {"no DST applied", "Attr=+010000000\n2007=0101000001010000\n", {}},
    };
    for (const Case& c : cases) {
        // Each case is written under an [X] section, after a [City] section whose Name is X.
        test::TempSettings settings(std::string("[City]\nName=X\n[X]\n") + c.section);
        const Profile profile(settings.path());
        // A stored entry whose start half equals its end half counts as missing, just like an
        // absent year, but only for a city that applies DST. In the last case the list is empty.
        EXPECT_EQ(missingDstYears(profile, "X", 2007), c.missing) << c.name;
    }
    EXPECT_TRUE(emptyDstPeriod("0101000001010000"));
    // The empty entry is read as the default, whose start and end are equal.
    EXPECT_TRUE(emptyDstPeriod(""));  // read as the default
    EXPECT_FALSE(emptyDstPeriod("0325010010280200"));
    EXPECT_TRUE(emptyDstPeriod("0325010003250100"));
    // The whole start and end halves are compared, so a single minute of difference makes a
    // period.
    EXPECT_FALSE(emptyDstPeriod("0325010003250101"));
    // Negative fields are written with their sign, which shifts the text the
    // start and end are compared as: equal fields still differ there.
    EXPECT_FALSE(emptyDstPeriod("-1-1000001010000"));
    EXPECT_FALSE(emptyDstPeriod("-1-100000-1-10000"));
}

TEST(DstCoverage, EntriesThatAreNoDateOfTheirYear)
{
    struct Case {
        const char* entry;
        int year;
        bool isDate;
    };
    // Each entry is checked against the calendar of its year. Feb 29 is a date in 2028 and 2000
    // but not in 2027 or 2100. Month 0 or 13, day 0, Apr 31, hour 24 and minute 60 are refused,
    // while 23:59 and the default entry pass.
    for (const Case& c : {Case{"0229020010310300", 2027, false}, Case{"0229020010310300", 2028, true},
                          Case{"0325010002290200", 2100, false}, Case{"0325010002290200", 2000, true},
                          Case{"0431010010280200", 2007, false}, Case{"1325010010280200", 2007, false},
                          Case{"0025010010280200", 2007, false}, Case{"0300010010280200", 2007, false},
                          Case{"0325240010280200", 2007, false}, Case{"0325016010280200", 2007, false},
                          Case{"0325010010282359", 2007, true}, Case{"0101000001010000", 2007, true}})
        EXPECT_EQ(entryIsDateOf(c.entry, c.year), c.isDate) << c.entry << " in " << c.year;

    // Odd: 2007 holds month 13 and hour 24, 2008 a short entry (end month 00).
    test::TempSettings settings(std::string(kCities) + "[Leap]\nAttr=+010010100\n2008=0229020010260300\n"
                                                        "2009=0229020010250300\n2010=0328020010310300\n");
    const Profile profile(settings.path());
    // Leap's 2008 and 2010 entries are real dates and only 2009's Feb 29 is not. Years with no
    // entry are never listed here.
    EXPECT_EQ(impossibleDstYears(profile, "Leap", 2007), (std::vector<int>{2009}));
    // Odd's short 2008 entry fails as well, because its end month reads as 0.
    EXPECT_EQ(impossibleDstYears(profile, "Odd", 2007), (std::vector<int>{2007, 2008}));
    EXPECT_TRUE(impossibleDstYears(profile, "Paris", 2007).empty());
    EXPECT_TRUE(impossibleDstYears(profile, "Delhi", 2007).empty()) << "no DST applied";
    // Each pair is a year and its entry exactly as stored. The wording is singular or plural
    // according to how many pairs there are.
    EXPECT_EQ(impossibleDstText("Leap", {{2009, "0229020010250300"}}),
              "Leap: the DST dates stored for 2009 (0229020010250300) are no date of that year; the clock is sent them "
              "as they stand. Set them again by double-clicking the year in the DST table.");
    EXPECT_EQ(impossibleDstText("Odd", {{2007, "1331240002300000"}, {2008, "0325"}}),
              "Odd: the DST dates stored for 2007 (1331240002300000), 2008 (0325) are no dates of those years; the "
              "clock is sent them as they stand. Set them again by double-clicking the year in the DST table.");
}

}  // namespace
}  // namespace quorlane
