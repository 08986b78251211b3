/*
 * Builds the DST table's text. cityAppliesDst decides whether there are rows at all. dstTableRows
 * reads kDstYears entries and formats each half with formatDstTime, and rowYearKey recovers the
 * year key from a row's padded year text.
 */
#include "dst_table.h"

#include <array>
#include <cstdio>

#include "calendar_names.h"
#include "city_list.h"
#include "city_record.h"
#include "profile.h"

namespace quorlane {
namespace {


}  // namespace

std::string formatDstTime(int month, int day, int hour, int minute)
{
    // Fixed English names: the table reads the same whatever the host's locale.
    char text[64];
    // Example: month 13, day 1, 02:00 shows as "(13) 01, 02:00".
    if (month >= 1 && month <= 12)
        std::snprintf(text, sizeof text, "%s %.2d, %.2d:%.2d", kMonthNames[month - 1].data(), day, hour, minute);
    else
        std::snprintf(text, sizeof text, "(%d) %.2d, %.2d:%.2d", month, day, hour, minute);
    return text;
}

bool cityAppliesDst(const Profile& profile, std::string_view name)
{
    // An empty name answers false without reading the profile.
    if (name.empty())
        return false;
    return dstAppliedFlag(readCityAttr(profile, name));
}

std::vector<DstRow> dstTableRows(const Profile& profile, std::string_view name, int currentYear)
{
    std::vector<DstRow> rows;
    if (!cityAppliesDst(profile, name))
        return rows;
    for (int year = currentYear; year < currentYear + kDstYears; ++year) {
        const YearEntry e = YearEntry::parse(readYearEntry(profile, name, year));
        // The year is padded to " 2027 ", the form rowYearKey expects.
        rows.push_back({" " + std::to_string(year) + " ", formatDstTime(e.startMonth, e.startDay, e.startHour, e.startMinute),
                        formatDstTime(e.endMonth, e.endDay, e.endHour, e.endMinute)});
    }
    return rows;
}

std::string rowYearKey(std::string_view rowYearText)
{
    return std::string(fieldText(rowYearText, 1, 4));
}

}  // namespace quorlane
