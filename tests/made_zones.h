#pragma once
// A time-zone database source for the tests, to compile with zic
// (CompiledZones) into a folder TZDIR names.

#include <string>

namespace quorlane::test {

// A database made for the tests: a rule zone, a link to it, a fixed offset
// named the POSIX way round, a zone that moves its standard offset, and one
// whose daylight-saving time pauses for a month that wanders through the
// calendar (Morocco's pattern), so that some years have two such pauses and
// some pauses lie within the year. `euEnd` is when the rule zone's summer
// time ends: compiling another one changes the rule under a program's feet.
inline std::string madeZones(const char* euEnd = "Oct lastSun") {
    std::string source = std::string(R"(
Rule EU 1981 max - Mar lastSun 1:00u 1:00 S
Rule EU 1996 max - )") + euEnd + R"( 1:00u 0 -
Zone Test/North 0:30 - LMT 1900
                1:00 EU CE%sT
Link Test/North Test/Alias
Zone Etc/GMT-3 3 - +03
Zone Test/Shift 3:10 - LMT 1900
                3:00 - +03 2028 Mar 26 2:00
                4:00 - +04
Zone Test/Ramadan -0:30 - LMT 1913
                  1:00 Ram +01/+00
)";
    const char* const pauses[][2] = {
        {"2026 Feb 15", "2026 Mar 22"}, {"2027 Feb 7", "2027 Mar 14"},  {"2028 Jan 23", "2028 Mar 5"},
        {"2029 Jan 14", "2029 Feb 18"}, {"2029 Dec 30", "2030 Feb 10"}, {"2030 Dec 22", "2031 Jan 26"},
        {"2031 Dec 14", "2032 Jan 18"}, {"2032 Nov 28", "2033 Jan 9"},  {"2033 Nov 20", "2033 Dec 25"},
        {"2034 Nov 5", "2034 Dec 17"},  {"2035 Oct 28", "2035 Dec 9"},  {"2036 Oct 19", "2036 Nov 23"},
    };
    const auto rule = [](std::string date, const char* time, const char* save) {
        const std::string year = date.substr(0, 4);
        return "Rule Ram " + year + " only - " + date.substr(5) + " " + time + " " + save + " -\n";
    };
    for (const auto& pause : pauses) source += rule(pause[0], "3:00", "-1:00") + rule(pause[1], "2:00", "0");
    return source;
}

}  // namespace quorlane::test
