// What the clock shows: the stored record read as the clock reads it, checked
// against the time-zone database just before and after every change.

#include <gtest/gtest.h>

#include "clock_preview.h"
#include "dst_table.h"
#include "fixed_clock.h"
#include "messages.h"
#include "profile.h"
#include "temp_settings.h"
#include "tz_database.h"
#include "zone_city.h"
#include "zone_test_table.h"

using namespace quorlane;
using namespace std::chrono;
using quorlane::test::kZoneTestYear;

namespace {

// The zone's own wall time at `t`, as the clock should show it.
std::string zoneWallTime(const TzifZone& zone, SysSeconds t) {
    // Adds the zone's UTC offset in effect at t to the instant and formats it in 24-hour form.
    // This serves as the reference to compare the preview against.
    return formatShownTime(LocalSeconds{t.time_since_epoch() + seconds{zone.typeAt(t).utcOffset}}, true);
}

// UTC text, used only in failure messages.
std::string utcText(SysSeconds t) { return formatShownTime(LocalSeconds{t.time_since_epoch()}, true) + " UTC"; }

LocalSeconds at(year_month_day date, int hour, int minute) {
    return local_days{date} + hours{hour} + minutes{minute};
}

}  // namespace

// Each test zone is written as the city "Here", analysed for kZoneTestYear. The preview is then
// checked against the zone's own wall time at the window's start, 200 days later, its last second,
// and one second before and exactly at each transition.
TEST(ClockPreview, ShowsTheZoneTimeAroundEveryChange) {
    FixedClock clock{sys_days{year{kZoneTestYear} / June / 15} + 12h, 0s};
    for (const test::ZoneCase& c : test::zoneCases()) {
        // Display lists only Here, so each preview returns exactly one line.
        test::TempSettings dir("[City]\nDisplay=Here\n");
        Profile profile(dir.path());
        ASSERT_TRUE(writeCityFromZone(profile, clock, "Here", analyseZone(c.zone, kZoneTestYear)).result);
        const LoadedZone zone = TimeZoneDatabase::system().load(c.zone);
        ASSERT_TRUE(zone.zone) << zone.error;
        // The clock knows the ten stored years only; a day's margin keeps every
        // instant inside them in every zone.
        const SysSeconds from = sys_days{year{kZoneTestYear} / January / 2};
        // The window runs from 2 January of the first stored year to 31 December of the last one,
        // kZoneTestYear + kDstYears − 1.
        const SysSeconds to = sys_days{year{kZoneTestYear + kDstYears - 1} / December / 31};
        std::vector<SysSeconds> instants = {from, from + days{200}, to - 1s};
        for (const ZoneTransition& t : zone.zone->transitions(from, to)) {
            // t.at − 1s is the last second under the old offset, and t.at is the first second
            // under the new one.
            instants.push_back(t.at - 1s);
            instants.push_back(t.at);
        }
        for (const SysSeconds t : instants) {
            const auto lines = previewDisplay(profile, t, kZoneTestYear);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(formatShownTime(lines[0].shown.time, true), zoneWallTime(*zone.zone, t))
                << c.zone << " at " << utcText(t);
        }
    }
}

TEST(ClockPreview, InsideDstPeriod) {
    const YearEntry summer = YearEntry::parse("0329020010250300");   // end 02:00 in standard time
    const YearEntry overYear = YearEntry::parse("1004020004050300"); // end before start
    const YearEntry none = YearEntry::parse("0101000001010000");
    const YearEntry halfHour = YearEntry::parse("1004020004050200");
    struct Case {
        const YearEntry& entry;
        LocalSeconds standard;
        int advance;
        bool inside;
    };
    // At each change, the instant itself counts as inside and the minute before counts as outside,
    // or the other way round at the end. For overYear, which ends before it starts, the days
    // before the end and after the start are inside. An entry whose two halves are equal is never
    // inside.
    const Case cases[] = {
        {summer, at(2026y / March / 29, 1, 59), 60, false},
        {summer, at(2026y / March / 29, 2, 0), 60, true},
        {summer, at(2026y / October / 25, 1, 59), 60, true},
        {summer, at(2026y / October / 25, 2, 0), 60, false},
        {summer, at(2026y / December / 31, 23, 59), 60, false},
        {overYear, at(2026y / January / 1, 0, 0), 60, true},
        {overYear, at(2026y / April / 5, 1, 59), 60, true},
        {overYear, at(2026y / April / 5, 2, 0), 60, false},
        {overYear, at(2026y / October / 4, 1, 59), 60, false},
        {overYear, at(2026y / October / 4, 2, 0), 60, true},
        {overYear, at(2026y / December / 31, 23, 59), 60, true},
        {halfHour, at(2026y / April / 5, 1, 29), 30, true},
        {halfHour, at(2026y / April / 5, 1, 30), 30, false},
        {none, at(2026y / January / 1, 0, 0), 60, false},
        {none, at(2026y / July / 1, 0, 0), 60, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(insideDstPeriod(c.entry, 2026, c.standard, c.advance), c.inside)
            << c.entry.format() << " at " << formatShownTime(c.standard, true);
}

// The over-the-year mark is the message's: the same text decides both.
TEST(ClockPreview, MarksOverTheYearAsSendDoes) {
    // The cases include short, empty, malformed and overlong entries. The mark is still decided
    // from the text alone.
    const std::pair<const char*, bool> cases[] = {
        {"1004020004050300", true}, {"0329020010250300", false}, {"0101000001010000", false},
        {"0405030004050200", true}, {"0405020004050200", false}, {"1004", true}, {"", false},
        {"10x4020004050300", true}, {"12310000", true}, {"0329020010250300999", false},
    };
    for (const auto& [entry, over] : cases) {
        EXPECT_EQ(marksOverNewYear(entry), over) << entry;
        // Character 23 of the city-year message is '*' exactly when marksOverNewYear says so. So
        // the preview and Send decide from the same text.
        EXPECT_EQ(cityYearMessage(1, 1, 2026, "+010010100", entry, entry)[23] == '*', over) << entry;
    }
}

// Send marks all ten years from the current year's entry: a later year whose
// own period lies within the year is shown as the clock reads it, over the year.
TEST(ClockPreview, ALaterYearIsReadWithTheCurrentYearsMark) {
    // The 2026 entry ends before it starts, while the 2030 entry lies within its year.
    test::TempSettings dir("[City]\nDisplay=Here\n[Here]\nAttr=+000010100\n"
                           "2026=1004020004050300\n2030=0329020010250300\n");
    Profile profile(dir.path());
    const SysSeconds december = sys_days{2030y / December / 1} + 12h;
    // If the clock was loaded in 2026, the 2030 period is read with 2026's over-the-year mark, so
    // 1 December counts as inside DST. Loaded in 2030, it does not.
    EXPECT_TRUE(previewDisplay(profile, december, 2026)[0].shown.inDst);   // loaded in 2026
    EXPECT_FALSE(previewDisplay(profile, december, 2030)[0].shown.inDst);  // loaded in 2030
    const YearEntry within = YearEntry::parse("0329020010250300");
    const LocalSeconds decemberWall = at(2030y / December / 1, 12, 0);
    // The optional fifth argument forces the over-the-year mark either way. Leaving it out reads
    // the period as within the year.
    EXPECT_TRUE(insideDstPeriod(within, 2030, decemberWall, 60, true));
    EXPECT_FALSE(insideDstPeriod(within, 2030, decemberWall, 60, false));
    EXPECT_FALSE(insideDstPeriod(within, 2030, decemberWall, 60));
}

TEST(ClockPreview, FormatsTwelveAndTwentyFourHours) {
    // In 12-hour form, midnight reads 12 AM and noon 12 PM. Seconds are dropped in both forms, so
    // 23:59:59 shows as 23:59.
    const std::tuple<LocalSeconds, const char*, const char*> cases[] = {
        {at(2026y / December / 13, 0, 5), "2026-12-13 12:05 AM", "2026-12-13 00:05"},
        {at(2026y / December / 13, 11, 59), "2026-12-13 11:59 AM", "2026-12-13 11:59"},
        {at(2026y / December / 13, 12, 0), "2026-12-13 12:00 PM", "2026-12-13 12:00"},
        {at(2026y / December / 13, 15, 5), "2026-12-13 03:05 PM", "2026-12-13 15:05"},
        {at(2026y / December / 13, 23, 59) + 59s, "2026-12-13 11:59 PM", "2026-12-13 23:59"},
    };
    for (const auto& [time, twelve, twentyFour] : cases) {
        EXPECT_EQ(formatShownTime(time, false), twelve);
        EXPECT_EQ(formatShownTime(time, true), twentyFour);
    }
}

TEST(ClockPreview, FollowsTheDisplayListAndStoredRecords) {
    // Display may list a city twice, and may list one that has no section. Slots are numbered from
    // 1 in Display order.
    test::TempSettings dir(
        "[City]\nName=Paris,Kolkata,Bare,Off\nDisplay=Kolkata,Paris,Bare,Kolkata,Off\n"
        "[Paris]\nAttr=+010010100\n2026=0329020010250300\n"
        "[Kolkata]\nAttr=+053000000\n"
        "[Off]\nAttr=-030000100\n2026=0101000012310000\n"
        "[Display]\nFormat=1\n");
    Profile profile(dir.path());
    EXPECT_TRUE(clockShows24Hour(profile));
    const auto lines = previewDisplay(profile, sys_days{2026y / July / 1} + 22h + 45min, 2026);
    ASSERT_EQ(lines.size(), 5u);
    // At 22:45 UTC on 1 July, Kolkata is 5:30 ahead, giving 04:15 on 2 July. Off shows 19:45,
    // three hours behind, and Bare shows UTC unchanged.
    const std::tuple<int, const char*, const char*, bool> expected[] = {
        {1, "Kolkata", "2026-07-02 04:15", false},
        {2, "Paris", "2026-07-02 00:45", true},
        {3, "Bare", "2026-07-01 22:45", false},  // no Attr: UTC, no DST
        {4, "Kolkata", "2026-07-02 04:15", false},
        {5, "Off", "2026-07-01 19:45", false},   // DST not applied: the entry is ignored
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& [slot, name, shown, inDst] = expected[i];
        EXPECT_EQ(lines[i].slot, slot);
        EXPECT_EQ(lines[i].name, name);
        EXPECT_EQ(formatShownTime(lines[i].shown.time, true), shown);
        EXPECT_EQ(lines[i].shown.inDst, inDst);
    }
    // Format=1 makes clockShows24Hour true. After Format is written as 0, it reads false.
    ASSERT_TRUE(profile.WriteProfileInt("Display", "Format", 0));
    EXPECT_FALSE(clockShows24Hour(profile));
}

TEST(ClockPreview, TheDstFlagIsReadAsTheClockIsTold) {
    // Position 5 of Attr: "1" applies DST, anything else does not, for the
    // message, the DST table, the city editor's record and the preview alike.
    const std::pair<const char*, bool> cases[] = {
        {"+010010100", true}, {"+010000100", false}, {"+010020100", false}, {"+010090100", false},
        {"+0100 0100", false}, {"+0100x0100", false}, {"+01001", true}, {"+0100", false}, {"", false},
    };
    const SysSeconds july = sys_days{2026y / July / 1} + 12h;
    for (const auto& [attr, applied] : cases) {
        test::TempSettings dir(std::string("[City]\nDisplay=Here\n[Here]\nAttr=") + attr + "\n2026=0329020010250300\n");
        Profile profile(dir.path());
        const std::string message = cityYearMessage(1, 1, 2026, attr, "0329020010250300", "0329020010250300");
        // Character 21 of the message is '*' exactly when the DST flag applies. The table, the
        // record and the preview must all agree with it.
        EXPECT_EQ(message[21] == '*', applied) << attr;
        EXPECT_EQ(dstAppliedFlag(attr), applied) << attr;
        EXPECT_EQ(Attr::parse(attr).dstApplied, applied ? 1 : 0) << attr;
        EXPECT_EQ(cityAppliesDst(profile, "Here"), applied) << attr;
        // A city that doesn't apply DST gets no DST table rows at all; otherwise it gets one row
        // for each of the ten years.
        EXPECT_EQ(dstTableRows(profile, "Here", 2026).size(), applied ? 10u : 0u) << attr;
        EXPECT_EQ(previewDisplay(profile, july, 2026)[0].shown.inDst, applied) << attr;
    }
}

TEST(ClockPreview, ClockFacesInBothFormats) {
    // A 12-hour face splits the time from AM/PM. The date is the weekday, then the day without a
    // leading zero, then the month and year.
    const std::tuple<LocalSeconds, const char*, const char*, const char*> cases[] = {
        {at(2026y / December / 13, 0, 5), "12:05", "AM", "Sun 13 Dec 2026"},
        {at(2026y / December / 13, 12, 0), "12:00", "PM", "Sun 13 Dec 2026"},
        {at(2026y / December / 13, 15, 5), "03:05", "PM", "Sun 13 Dec 2026"},
        {at(2027y / January / 1, 9, 30), "09:30", "AM", "Fri 1 Jan 2027"},
    };
    for (const auto& [time, twelve, period, date] : cases) {
        const ClockFace face12 = clockFace(time, false);
        EXPECT_EQ(face12.time, twelve);
        EXPECT_EQ(face12.period, period);
        EXPECT_EQ(face12.date, date);
        const ClockFace face24 = clockFace(time, true);
        // "2026-12-13 " is 11 characters long, so substr(11) leaves the 24-hour face's "HH:MM".
        // That face has no period.
        EXPECT_EQ(face24.time, formatShownTime(time, true).substr(11));
        EXPECT_EQ(face24.period, "");
    }
}

TEST(ClockPreview, MarksTheSlotsWhoseDatesRunOut) {
    test::TempSettings dir("[City]\nDisplay=Paris,Lima\n[Paris]\nAttr=+010010100\n2026=0329020010250300\n"
                           "2027=0328020010310300\n[Lima]\nAttr=-050000000\n");
    Profile profile(dir.path());
    auto lines = previewDisplay(profile, sys_days{2026y / July / 1}, 2026);
    previewMissingDst(profile, 2026, lines);
    // Paris stores 2026 and 2027, so 2028 to 2035 are listed as missing from the ten years
    // starting in 2026. Position 5 of Lima's Attr is '0', so it doesn't apply DST, and nothing is
    // listed for it.
    EXPECT_EQ(lines[0].missingDstYears, (std::vector<int>{2028, 2029, 2030, 2031, 2032, 2033, 2034, 2035}));
    EXPECT_TRUE(lines[1].missingDstYears.empty());
}

// A year whose start equals its end is sent "no DST" just as a missing one.
TEST(ClockPreview, MarksYearsWhoseStartEqualsTheirEndAsRunOut) {
    test::TempSettings dir("[City]\nDisplay=Plain\n[Plain]\nAttr=+010010100\n2026=0104000001040000\n"
                           "2027=0328020010310300\n2028=0102000001020000\n");
    Profile profile(dir.path());
    auto lines = previewDisplay(profile, sys_days{2026y / July / 1}, 2026);
    previewMissingDst(profile, 2026, lines);
    // The 2026 and 2028 entries have equal halves, so they are listed with the unstored years 2029
    // to 2035. 2027 is not listed.
    EXPECT_EQ(lines[0].missingDstYears, (std::vector<int>{2026, 2028, 2029, 2030, 2031, 2032, 2033, 2034, 2035}));
}
