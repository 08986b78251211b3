#pragma once
// The zones the time-zone tests run over, each with what a city record of it
// holds when taken in 2026.

#include <string>
#include <vector>

namespace quorlane::test {

inline constexpr int kZoneTestYear = 2026;

struct ZoneCase {
    std::string zone;
    std::string attr;
    std::string rule;
    bool ruleFits;
    std::string entry2026;
    int otherYear;
    std::string otherEntry;
};

// Daylight time of the southern zones runs from October to April: the end
// lies before the start in each calendar year's entry.
inline const std::vector<ZoneCase>& zoneCases() {
    static const std::vector<ZoneCase> cases = {
        // last Sunday of March 02:00 standard to last Sunday of October 03:00 daylight
        {"Europe/Paris", "+010010100", "14002020040090300", true, "0329020010250300", 2030, "0331020010270300"},
        // second Sunday of March to first Sunday of November, both 02:00
        {"America/New_York", "-050010100", "11002020000100200", true, "0308020011010200", 2029, "0311020011040200"},
        // first Sunday of October 02:00 to first Sunday of April 03:00
        {"Australia/Sydney", "+100010100", "10009020000030300", true, "1004020004050300", 2028, "1001020004020300"},
        // half an hour's advance: the end at 02:00 daylight time
        {"Australia/Lord_Howe", "+103010030", "10009020000030200", true, "1004020004050200", 2029, "1007020004010200"},
        // no DST: the default rule, entries as ApplyDstRule makes them
        {"Asia/Kolkata", "+053000000", "00000000000000000", false, "0104000001040000", 2034, "0101000001010000"},
        // "first Sunday on or after the 2nd" of September and April at 00:00; in
        // 2029 April 1 and in 2030 September 1 are Sundays, so no weekday rule fits
        {"America/Santiago", "-040010100", "00008000000030000", false, "0906000004050000", 2029,
         "0902000004080000"},
        // winter kept as negative DST: a forward summer advance from the winter offset
        {"Europe/Dublin", "+000010100", "14002010040090200", true, "0329010010250200", 2032, "0328010010310200"},
        // +12:45, its changes at 02:45 standard and 03:45 daylight time
        {"Pacific/Chatham", "+124510100", "14008024500030345", true, "0927024504050345", 2029, "0930024504010345"},
        // changes at -1:00 local time on a Sunday: 23:00 on the Saturday before,
        // which is not the month's last Saturday when the month ends on one
        {"America/Nuuk", "-020010100", "04602230040090000", false, "0328230010250000", 2031, "0329230010260000"},
        // the Friday before the last Sunday of March
        {"Asia/Jerusalem", "+020010100", "03502020040090200", false, "0327020010250200", 2030, "0329020010270200"},
        // names of the database beyond the zone tables: a link, the POSIX-style
        // zones, a fixed offset (Etc's signs are POSIX's: GMT+5 is five hours west)
        {"US/Eastern", "-050010100", "11002020000100200", true, "0308020011010200", 2029, "0311020011040200"},
        {"CET", "+010010100", "14002020040090300", true, "0329020010250300", 2030, "0331020010270300"},
        {"Etc/GMT+5", "-050000000", "00000000000000000", false, "0104000001040000", 2034, "0101000001010000"},
    };
    return cases;
}

}  // namespace quorlane::test
