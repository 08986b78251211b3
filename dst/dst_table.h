#pragma once
// The rows of the DST table: ten years of one city's stored start and end,
// as the window and the command line show them.

#include <string>
#include <string_view>
#include <vector>

namespace quorlane {

class Profile;

struct DstRow {
    std::string year;   // " 2007 ": the year with one blank before and after
    std::string start;  // "Mar 25, 01:00"
    std::string end;
};

// "%b %d, %H:%M" with English month names whatever the locale. Fields are
// shown as stored; a month outside 1..12 shows as its number in brackets.
std::string formatDstTime(int month, int day, int hour, int minute);

// Whether the city applies DST (Attr position 5 is '1', as Send tells the
// clock). A missing or short Attr counts as not applying it.
bool cityAppliesDst(const Profile& profile, std::string_view name);

// Ten rows from `currentYear` on, or none when the city does not apply DST
// (also for an empty name).
std::vector<DstRow> dstTableRows(const Profile& profile, std::string_view name, int currentYear);

// The year key a row stands for: the four characters after the leading blank.
std::string rowYearKey(std::string_view rowYearText);

}  // namespace quorlane
