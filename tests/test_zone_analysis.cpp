// Zone analysis against the system's time-zone database, as one table over
// zones with different kinds of daylight-saving time.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "dst_rule.h"
#include "zone_analysis.h"
#include "zone_test_table.h"

using namespace quorlane;
using quorlane::test::kZoneTestYear;
using quorlane::test::ZoneCase;

namespace {

class ZoneAnalysisTest : public ::testing::TestWithParam<ZoneCase> {};

// The UTC instant of a wall time of the entry's year, read in a zone of
// `offsetSeconds`.
QDateTime instant(int year, int month, int day, int hour, int minute, int offsetSeconds) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).addSecs(-offsetSeconds);
}

}  // namespace

TEST_P(ZoneAnalysisTest, GivesTheCityRecord) {
    const ZoneCase& c = GetParam();
    const ZoneAnalysis a = analyseZone(c.zone, kZoneTestYear);
    ASSERT_TRUE(a.ok()) << a.error;
    EXPECT_EQ(a.attr().format(), c.attr);
    EXPECT_EQ(a.rule.format(), c.rule);
    EXPECT_EQ(a.ruleFits, c.ruleFits);
    ASSERT_EQ(a.years.size(), std::size_t(kZoneYears));
    for (int i = 0; i < kZoneYears; ++i) EXPECT_EQ(a.years[i].year, kZoneTestYear + i);
    EXPECT_EQ(a.years[0].entry.format(), c.entry2026);
    EXPECT_EQ(a.years[c.otherYear - kZoneTestYear].entry.format(), c.otherEntry);
}

TEST_P(ZoneAnalysisTest, FittingRuleOrTheReasonWhyNot) {
    const ZoneCase& c = GetParam();
    const ZoneAnalysis a = analyseZone(c.zone, kZoneTestYear);
    const bool saysNoRule = !a.notes.empty() && a.notes.back().find("No weekday rule") != std::string::npos;
    EXPECT_EQ(saysNoRule, a.dstApplies && !a.ruleFits);
    if (!a.ruleFits) return;
    for (const ZoneYear& y : a.years) EXPECT_EQ(evaluateRule(c.rule, y.year), y.entry.format()) << y.year;
}

// The stored start (standard time) and end (daylight time) are exactly where
// the zone's offset changes, in every one of the ten years.
TEST_P(ZoneAnalysisTest, EntriesAreTheZoneChanges) {
    const ZoneAnalysis a = analyseZone(GetParam().zone, kZoneTestYear);
    if (!a.dstApplies) GTEST_SKIP() << "no daylight-saving time";
    const QTimeZone zone(QByteArray::fromStdString(a.zoneId));
    const int standard = a.standardOffsetMinutes * 60, daylight = standard + a.advanceMinutes * 60;
    for (const ZoneYear& y : a.years) {
        const YearEntry& e = y.entry;
        const QDateTime start = instant(y.year, e.startMonth, e.startDay, e.startHour, e.startMinute, standard);
        const QDateTime end = instant(y.year, e.endMonth, e.endDay, e.endHour, e.endMinute, daylight);
        EXPECT_EQ(zone.offsetFromUtc(start.addSecs(-1)), standard) << y.year;
        EXPECT_EQ(zone.offsetFromUtc(start), daylight) << y.year;
        EXPECT_EQ(zone.offsetFromUtc(end.addSecs(-1)), daylight) << y.year;
        EXPECT_EQ(zone.offsetFromUtc(end), standard) << y.year;
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, ZoneAnalysisTest, ::testing::ValuesIn(quorlane::test::zoneCases()),
                         [](const auto& info) {
                             std::string name = info.param.zone;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The database keeps Irish winter time as a negative DST; the clock needs a
// forward summer advance from the winter offset.
TEST(ZoneAnalysis, NegativeDaylightSavingReadsAsSummerAdvance) {
    const ZoneAnalysis a = analyseZone("Europe/Dublin", kZoneTestYear);
    EXPECT_EQ(a.attr().format(), "+000010100");
    EXPECT_TRUE(a.ruleFits);
    EXPECT_EQ(a.years[0].entry.format(), "0329010010250200");
}

TEST(ZoneAnalysis, UnknownZoneIsAnError) {
    for (const char* id : {"Europe/Atlantis", "", "paris"}) {
        const ZoneAnalysis a = analyseZone(id, kZoneTestYear);
        EXPECT_FALSE(a.ok()) << id;
        EXPECT_NE(a.error.find("not a time zone"), std::string::npos);
        EXPECT_TRUE(a.years.empty());
    }
}

TEST(ZoneAnalysis, FormatsOffsets) {
    const std::pair<int, const char*> cases[] = {{0, "+00:00"}, {60, "+01:00"}, {330, "+05:30"}, {-210, "-03:30"},
                                                 {-600, "-10:00"}, {840, "+14:00"}};
    for (const auto& [minutes, text] : cases) EXPECT_EQ(formatOffset(minutes), text);
}
