// The compiled time-zone files: POSIX TZ rules, TZif versions 1 to 3 as zic
// writes them (fat, slim, with leap seconds), damaged files, and the
// system's whole database against Qt's own reader.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <fstream>

#include "compiled_zones.h"
#include "tz_database.h"
#include "tzif.h"

using namespace quorlane;
using namespace std::chrono;

namespace {

sys_seconds utc(year_month_day date, int hour = 0, int minute = 0, int second = 0) {
    return sys_days{date} + hours{hour} + minutes{minute} + seconds{second};
}

std::string text(sys_seconds t) {
    const auto day = floor<days>(t);
    const year_month_day d{day};
    const hh_mm_ss tod{t - day};
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%d-%.2u-%.2u %.2d:%.2d:%.2d", int(d.year()), unsigned(d.month()),
                  unsigned(d.day()), int(tod.hours().count()), int(tod.minutes().count()), int(tod.seconds().count()));
    return buffer;
}

// Zones of every kind the readers meet: a northern and a southern rule, winter
// as negative DST, changes at negative local times and after 24:00, a fixed
// offset, and a link.
const char* const kSource = R"(
Rule EU 1977 1980 - Apr Sun>=1 1:00u 1:00 S
Rule EU 1977 only - Sep lastSun 1:00u 0 -
Rule EU 1978 only - Oct 1 1:00u 0 -
Rule EU 1979 1995 - Sep lastSun 1:00u 0 -
Rule EU 1981 max - Mar lastSun 1:00u 1:00 S
Rule EU 1996 max - Oct lastSun 1:00u 0 -
Zone Test/North 0:30 - LMT 1900
                1:00 EU CE%sT
Rule AN 2008 max - Apr Sun>=1 2:00s 0 S
Rule AN 2008 max - Oct Sun>=1 2:00s 1:00 D
Zone Test/South 10:05 - LMT 1900
                10:00 AN AE%sT
Rule Eire 1981 max - Mar lastSun 1:00u 0 -
Rule Eire 1981 max - Oct lastSun 1:00u -1:00 -
Zone Test/Negative -0:25 - LMT 1900
                   1:00 Eire IST/GMT
Rule Neg 2023 max - Mar lastSat 22:00 1:00 -
Rule Neg 2023 max - Oct lastSat 23:00 0 -
Zone Test/Nuuk -3:26 - LMT 1916
               -2:00 - -02 2023 Mar 25 22:00
               -2:00 Neg -02/-01
Rule Zion 2013 max - Mar Fri>=23 2:00 1:00 D
Rule Zion 2013 max - Oct lastSun 2:00 0 S
Zone Test/Zion 2:20 - LMT 1900
               2:00 Zion I%sT
Zone Test/Fixed 3:00 - +03
Link Test/North Test/Alias
)";

const char* const kZones[] = {"Test/North", "Test/South", "Test/Negative", "Test/Nuuk", "Test/Zion", "Test/Fixed", "Test/Alias"};

TzifZone parsed(const std::string& bytes) {
    TzifZone::Parsed p = TzifZone::parse(bytes);
    if (!p.zone) throw std::runtime_error(p.error);
    return std::move(*p.zone);
}

std::string describe(const std::vector<ZoneTransition>& ts) {
    std::string out;
    for (const ZoneTransition& t : ts)
        out += text(t.at) + " " + std::to_string(t.before.utcOffset) + "->" + std::to_string(t.after.utcOffset) +
               (t.after.isDst ? " dst " : " std ") + t.after.abbreviation + "\n";
    return out;
}

}  // namespace

// What a rule gives at the instants around its changes, in both hemispheres and
// with the extended times.
TEST(PosixTzRule, LocalTimeAroundTheChanges) {
    struct Case {
        const char* rule;
        sys_seconds at;
        int offset;
        bool dst;
    };
    const Case cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", utc(2026y / March / 29, 0, 59, 59), 3600, false},
        {"CET-1CEST,M3.5.0,M10.5.0/3", utc(2026y / March / 29, 1), 7200, true},
        {"CET-1CEST,M3.5.0,M10.5.0/3", utc(2026y / October / 25, 0, 59, 59), 7200, true},
        {"CET-1CEST,M3.5.0,M10.5.0/3", utc(2026y / October / 25, 1), 3600, false},
        // southern: daylight time over the turn of the year
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", utc(2026y / January / 1), 39600, true},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", utc(2026y / April / 4, 16), 36000, false},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", utc(2026y / October / 3, 15, 59, 59), 36000, false},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", utc(2026y / October / 3, 16), 39600, true},
        // a change at -1:00 local time: Saturday 23:00
        {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", utc(2026y / March / 29, 0, 59, 59), -7200, false},
        {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", utc(2026y / March / 29, 1), -3600, true},
        // Thursday + 26 hours: the Friday before the last Sunday, at 02:00
        {"IST-2IDT,M3.4.4/26,M10.5.0", utc(2026y / March / 27, 0), 10800, true},
        {"IST-2IDT,M3.4.4/26,M10.5.0", utc(2026y / March / 26, 23, 59, 59), 7200, false},
        // daylight-saving time all year
        {"EST5EDT,0/0,J365/25", utc(2026y / January / 1, 5, 30), -14400, true},
        {"EST5EDT,0/0,J365/25", utc(2026y / July / 1), -14400, true},
        {"EST5EDT,0/0,J365/25", utc(2026y / December / 31, 23), -14400, true},
        // Julian days: J60 is March 1 in every year, 59 is February 29 in a leap year
        {"AAA0BBB,J60/0,J300/0", utc(2028y / February / 29, 12), 0, false},
        {"AAA0BBB,J60/0,J300/0", utc(2028y / March / 1, 0), 3600, true},
        {"AAA0BBB,59/0,300/0", utc(2028y / February / 29, 0), 3600, true},
        {"AAA0BBB,59/0,300/0", utc(2027y / February / 28, 23, 59, 59), 0, false},
        {"AAA0BBB,59/0,300/0", utc(2027y / March / 1, 0), 3600, true},
        // no dates: those of the United States
        {"EST5EDT", utc(2026y / March / 8, 7), -14400, true},
        {"<+0330>-3:30", utc(2026y / July / 1), 12600, false},
        {"<-00>0", utc(2026y / July / 1), 0, false},
    };
    for (const Case& c : cases) {
        const auto rule = PosixTzRule::parse(c.rule);
        ASSERT_TRUE(rule) << c.rule;
        EXPECT_EQ(rule->typeAt(c.at).utcOffset, c.offset) << c.rule << " at " << text(c.at);
        EXPECT_EQ(rule->typeAt(c.at).isDst, c.dst) << c.rule << " at " << text(c.at);
    }
}

TEST(PosixTzRule, TransitionsOfAYear) {
    const auto rule = PosixTzRule::parse("AEST-10AEDT,M10.1.0,M4.1.0/3");
    ASSERT_TRUE(rule);
    EXPECT_EQ(describe(rule->transitions(utc(2026y / January / 1), utc(2027y / January / 1))),
              "2026-04-04 16:00:00 39600->36000 std AEST\n"
              "2026-10-03 16:00:00 36000->39600 dst AEDT\n");
    EXPECT_TRUE(PosixTzRule::parse("EST5EDT,0/0,J365/25")->transitions(utc(2020y / June / 1), utc(2030y / June / 1)).empty());
    EXPECT_TRUE(PosixTzRule::parse("<+03>-3")->transitions(utc(2020y / June / 1), utc(2030y / June / 1)).empty());
}

TEST(PosixTzRule, RefusesWhatIsNoRule) {
    for (const char* bad : {"", "AB0", "CET", "CET-1CEST,M13.1.0,M10.5.0", "CET-1CEST,M3.5.0", "CET-25",
                            "<>0", "<+03", "CET-1CEST,M3.5.0,M10.5.0/168", "CET-1CEST,M3.6.0,M10.5.0",
                            "CET-1CEST,M3.5.7,M10.5.0", "CET-1CEST,J0,J100", "CET-1CEST,366,100", "CET-1 ",
                            "CET-1CEST,M3.5.0,M10.5.0x", "CET-1:60", "CET-1CEST;M3.5.0,M10.5.0"})
        EXPECT_FALSE(PosixTzRule::parse(bad)) << bad;
}

// A slim file keeps only what its footer's rule cannot give; both read alike.
TEST(Tzif, FatAndSlimFilesAgree) {
    const test::CompiledZones fat(kSource, "-b fat");
    const test::CompiledZones slim(kSource, "-b slim");
    for (const char* name : kZones) {
        const TzifZone a = parsed(fat.bytes(name)), b = parsed(slim.bytes(name));
        EXPECT_GE(a.version(), 2) << name;
        const auto from = utc(1900y / January / 1), to = utc(2150y / January / 1);
        EXPECT_EQ(describe(a.transitions(from, to)), describe(b.transitions(from, to))) << name;
        for (sys_seconds t = from; t < to; t += days{97}) EXPECT_EQ(a.typeAt(t), b.typeAt(t)) << name << text(t);
    }
}

// The transitions and their types, seen through typeAt just before and at each.
TEST(Tzif, TransitionsAreWhereTheTypeChanges) {
    const test::CompiledZones zones(kSource, "-b slim");
    for (const char* name : kZones) {
        const TzifZone zone = parsed(zones.bytes(name));
        for (const ZoneTransition& t : zone.transitions(utc(1970y / January / 1), utc(2100y / January / 1))) {
            EXPECT_EQ(zone.typeAt(t.at - 1s), t.before) << name << " " << text(t.at);
            EXPECT_EQ(zone.typeAt(t.at), t.after) << name << " " << text(t.at);
            EXPECT_NE(t.before, t.after);
        }
    }
    const TzifZone zion = parsed(zones.bytes("Test/Zion"));
    EXPECT_EQ(describe(zion.transitions(utc(2030y / January / 1), utc(2031y / January / 1))),
              "2030-03-29 00:00:00 7200->10800 dst IDT\n"
              "2030-10-26 23:00:00 10800->7200 std IST\n");
    EXPECT_EQ(zion.footer(), "IST-2IDT,M3.4.4/26,M10.5.0");
    EXPECT_TRUE(parsed(zones.bytes("Test/Fixed")).transitions(utc(1900y / January / 1), utc(2100y / January / 1)).empty());
    EXPECT_EQ(parsed(zones.bytes("Test/Fixed")).typeAt(utc(2030y / January / 1)), (LocalTimeType{10800, false, "+03"}));
}

// A version 1 file: the 32-bit part alone, no footer.
TEST(Tzif, VersionOneFileReadsUpTo2037) {
    const test::CompiledZones fat(kSource, "-b fat");
    for (const char* name : {"Test/North", "Test/South", "Test/Negative"}) {
        const std::string v2 = fat.bytes(name);
        const auto count = [&](int i) {
            unsigned n = 0;
            for (int k = 0; k < 4; ++k) n = n << 8 | std::uint8_t(v2[std::size_t(20 + 4 * i + k)]);
            return std::size_t(n);
        };
        const std::size_t v1Size = 44 + count(3) * 5 + count(4) * 6 + count(5) + count(2) * 8 + count(1) + count(0);
        std::string v1 = v2.substr(0, v1Size);
        v1[4] = '\0';
        const TzifZone a = parsed(v1), b = parsed(v2);
        EXPECT_EQ(a.version(), 1);
        EXPECT_TRUE(a.footer().empty());
        const auto from = utc(1902y / January / 1), to = utc(2037y / January / 1);
        EXPECT_EQ(describe(a.transitions(from, to)), describe(b.transitions(from, to))) << name;
    }
}

// The right/ zones count leap seconds; read without them they are the plain zones.
TEST(Tzif, LeapSecondsAreTakenOut) {
    const std::string leaps = "Leap 1972 Jun 30 23:59:60 + S\nLeap 1972 Dec 31 23:59:60 + S\n"
                              "Leap 2016 Dec 31 23:59:60 + S\n";
    const test::CompiledZones plain(kSource, "-b fat");
    const test::CompiledZones right(kSource, "-b fat");
    std::ofstream(right.dir() / "leaps") << leaps;
    right.compile(kSource, "-b fat -L '" + (right.dir() / "leaps").string() + "'");
    for (const char* name : {"Test/North", "Test/South"}) {
        EXPECT_NE(right.bytes(name), plain.bytes(name));
        const auto from = utc(1970y / January / 1), to = utc(2100y / January / 1);
        EXPECT_EQ(describe(parsed(right.bytes(name)).transitions(from, to)),
                  describe(parsed(plain.bytes(name)).transitions(from, to)))
            << name;
    }
}

// Every cut of a good file, and every byte of its header changed, is refused
// with a reason or read; none crashes or reads out of bounds.
TEST(Tzif, DamagedFilesAreRefused) {
    const test::CompiledZones zones(kSource, "-b fat");
    const std::string good = zones.bytes("Test/North");
    for (std::size_t n = 0; n < good.size(); ++n) {
        const TzifZone::Parsed p = TzifZone::parse(std::string_view(good).substr(0, n));
        EXPECT_FALSE(p.zone) << n;
        EXPECT_FALSE(p.error.empty()) << n;
    }
    for (std::size_t i = 0; i < 120 && i < good.size(); ++i) {
        for (const char value : {'\0', '\x7f', '\xff'}) {
            std::string bad = good;
            bad[i] = value;
            const TzifZone::Parsed p = TzifZone::parse(bad);
            if (p.zone) p.zone->transitions(utc(1900y / January / 1), utc(2100y / January / 1));
            else EXPECT_FALSE(p.error.empty());
        }
    }
    // A version 1 file with transitions at 100 and 200 and a leap-second
    // correction of 1000 from 150 on: without the leap seconds, 200 comes first.
    const auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16 & 0xff), char(v >> 8 & 0xff), char(v & 0xff)};
    };
    const std::string leapsOutOfOrder = "TZif" + std::string(16, '\0') + be32(0) + be32(0) + be32(1) + be32(2) +
                                        be32(1) + be32(4) + be32(100) + be32(200) + std::string(2, '\0') +
                                        std::string(6, '\0') + std::string("UTC", 4) + be32(150) + be32(1000);
    const struct {
        std::string bytes;
        const char* error;
    } cases[] = {
        {leapsOutOfOrder, "leap seconds put its transitions out of order"},
        {"# zone.tab\n", "not compiled time-zone data"},
        {"", "not compiled time-zone data"},
        {good.substr(0, good.size() - 1), "footer"},
        {good.substr(0, good.rfind('\n', good.size() - 2) + 1) + "CET-1CEST,M3.5.0\n", "cannot be read"},
        {good.substr(0, good.rfind('\n', good.size() - 2) + 1) + "<+05>-5\n", "disagrees"},
    };
    for (const auto& c : cases) {
        const TzifZone::Parsed p = TzifZone::parse(c.bytes);
        EXPECT_FALSE(p.zone);
        EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
    }
}

// Every zone Qt reads from the system's database changes its offset at the
// same instants, to the same offsets, from 1970 to 2037.
TEST(Tzif, SystemZonesAgreeWithQt) {
    const TimeZoneDatabase database(kSystemZoneFolder);
    // Qt stops at the fat files' last transition, in 2037.
    const QDateTime from(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC), to(QDate(2037, 1, 1), QTime(0, 0), Qt::UTC);
    int compared = 0;
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) {
        // Qt adds ids of its own, such as UTC+01:00.
        if (!std::filesystem::exists(database.root() / id.toStdString())) continue;
        const LoadedZone loaded = database.load(id.toStdString());
        ASSERT_TRUE(loaded.zone) << loaded.error;
        const QTimeZone qt(id);
        std::string ours, theirs;
        for (const ZoneTransition& t : loaded.zone->transitions(utc(1970y / January / 1), utc(2037y / January / 1)))
            if (t.before.utcOffset != t.after.utcOffset)
                ours += text(t.at) + " " + std::to_string(t.after.utcOffset) + "\n";
        int previous = qt.offsetFromUtc(from.addSecs(-1));
        for (const QTimeZone::OffsetData& t : qt.transitions(from, to.addSecs(-1))) {
            if (t.offsetFromUtc != previous)
                theirs += text(sys_seconds{seconds{t.atUtc.toSecsSinceEpoch()}}) + " " + std::to_string(t.offsetFromUtc) + "\n";
            previous = t.offsetFromUtc;
        }
        EXPECT_EQ(ours, theirs) << id.toStdString();
        ++compared;
    }
    EXPECT_GT(compared, 300);
}
