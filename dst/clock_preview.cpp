/*
 * Computes what the clock shows for each Display city at a UTC instant, working only from the
 * stored city record. cityShownTime adds the city's signed adjustment to UTC and picks the year
 * entry of the city's own standard-time year. It tests that entry with insideDstPeriod, whose
 * bounds come from dstBounds and wallTime and whose over-the-year mark comes from the sendYear
 * entry. formatShownTime and clockFace turn the wall time into text. previewDisplay builds one
 * PreviewLine per Display name, and previewMissingDst fills those lines' missing years afterwards.
 */
#include "clock_preview.h"

#include <algorithm>
#include <cstdio>

#include "calendar_names.h"
#include "city_list.h"
#include "device_settings.h"
#include "dst_coverage.h"
#include "profile.h"

namespace quorlane {

namespace {

using namespace std::chrono;

// A stored month, day, hour and minute of `year` as a wall time. Hand-edited
// months and days out of range are held to 1-12 and 1-31; a day past the end
// of its month carries into the next, as the hour and minute do.
LocalSeconds wallTime(int year, int month, int day, int hour, int minute) {
    // The day is added as an offset from the first of the month rather than built as a date, so an
    // overlong day rolls forward: month 2, day 30 of 2027 is 1 February plus 29 days, which is 2
    // March. Hour 24 likewise becomes 00:00 of the next day.
    const auto first = local_days{std::chrono::year{year} / std::clamp(month, 1, 12) / 1};
    return first + days{std::clamp(day, 1, 31) - 1} + hours{hour} + minutes{minute};
}

}  // namespace

// Only the first 16 characters count: longer text is cut, and shorter text is padded from
// kDefaultYearEntry.
bool marksOverNewYear(std::string_view text) {
    // As the message is built: a missing or non-digit character reads as the default entry's.
    char normalised[16];
    for (std::size_t i = 0; i < 16; ++i)
        normalised[i] = i < text.size() && text[i] >= '0' && text[i] <= '9' ? text[i] : kDefaultYearEntry[i];
    // Example: in "1027020003290300" the start "10270200" sorts after the end "03290300", so the
    // entry is marked as running over the new year; equal halves are not marked.
    return std::string_view(normalised, 8) > std::string_view(normalised + 8, 8);
}

// Subtracting the advance puts both bounds on the standard-time scale: an end of 25 October 03:00
// with a 60-minute advance becomes 02:00 standard.
DstBounds dstBounds(const YearEntry& e, int year, int advanceMinutes) {
    return {wallTime(year, e.startMonth, e.startDay, e.startHour, e.startMinute),
            wallTime(year, e.endMonth, e.endDay, e.endHour, e.endMinute) - minutes{advanceMinutes}};
}

bool insideDstPeriod(const YearEntry& e, int year, LocalSeconds standardTime, int advanceMinutes, bool overNewYear) {
    const DstBounds b = dstBounds(e, year, advanceMinutes);
    // The start instant is inside and the end instant is not, so equal bounds give an empty
    // period.
    if (!overNewYear) return b.start <= standardTime && standardTime < b.end;
    // With start 5 October and end 6 April, 1 December and 1 February are inside and 1 July is
    // not.
    return standardTime >= b.start || standardTime < b.end;
}

bool insideDstPeriod(const YearEntry& e, int year, LocalSeconds standardTime, int advanceMinutes) {
    return insideDstPeriod(e, year, standardTime, advanceMinutes, marksOverNewYear(e.format()));
}

ShownTime cityShownTime(const Profile& profile, std::string_view name, SysSeconds utc, int sendYear) {
    const Attr attr = Attr::parse(readCityAttr(profile, name));
    // Example: sign '-' with 5 hours 30 gives -330 minutes; any other sign character counts as
    // plus.
    const minutes adjust{(attr.sign == '-' ? -1 : 1) * (attr.adjustHours * 60 + attr.adjustMinutes)};
    const LocalSeconds standard{utc.time_since_epoch() + adjust};
    ShownTime shown{standard, false};
    // A city not applying DST shows standard time with inDst false, and no year entry is read.
    if (attr.dstApplied == 0) return shown;
    // The year comes from the city's standard wall time, not UTC, so near midnight on 31 December
    // the city's own year picks the entry, while the mark still comes from sendYear.
    const int year = int(year_month_day{floor<days>(standard)}.year());
    const YearEntry entry = YearEntry::parse(readYearEntry(profile, name, year));
    const bool overNewYear = marksOverNewYear(readYearEntry(profile, name, sendYear));
    const int advance = attr.advanceHours * 60 + attr.advanceMinutes;
    if (insideDstPeriod(entry, year, standard, advance, overNewYear)) shown = {standard + minutes{advance}, true};
    return shown;
}

std::string formatShownTime(LocalSeconds time, bool twentyFourHour) {
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss tod{time - day};
    const int hour = int(tod.hours().count()), minute = int(tod.minutes().count());
    char buffer[40];
    const int y = int(date.year());
    const unsigned m = unsigned(date.month()), d = unsigned(date.day());
    // In 12-hour form hour 0 prints as 12 AM, 12 as 12 PM and 13 as 01 PM.
    if (twentyFourHour)
        std::snprintf(buffer, sizeof buffer, "%.4d-%.2u-%.2u %.2d:%.2d", y, m, d, hour, minute);
    else
        std::snprintf(buffer, sizeof buffer, "%.4d-%.2u-%.2u %.2d:%.2d %s", y, m, d, hour % 12 == 0 ? 12 : hour % 12,
                      minute, hour < 12 ? "AM" : "PM");
    return buffer;
}

ClockFace clockFace(LocalSeconds time, bool twentyFourHour) {
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss tod{time - day};
    const int hour = int(tod.hours().count()), minute = int(tod.minutes().count());
    ClockFace face;
    char text[48];
    // kWeekdayNames is indexed by the C encoding, where 0 is Sunday, and kMonthNames by month
    // minus one.
    std::snprintf(text, sizeof text, "%.2d:%.2d", twentyFourHour ? hour : (hour % 12 == 0 ? 12 : hour % 12), minute);
    face.time = text;
    if (!twentyFourHour) face.period = hour < 12 ? "AM" : "PM";
    std::snprintf(text, sizeof text, "%s %u %s %d", kWeekdayNames[weekday(day).c_encoding()].data(),
                  unsigned(date.day()), kMonthNames[unsigned(date.month()) - 1].data(), int(date.year()));
    face.date = text;
    return face;
}

// Only the value 1 selects 24-hour form; every other value reads as 12-hour.
bool clockShows24Hour(const Profile& profile) { return readDisplayFormat(profile) == 1; }

std::vector<PreviewLine> previewDisplay(const Profile& profile, SysSeconds utc, int sendYear) {
    std::vector<PreviewLine> lines;
    int slot = 0;
    for (const std::string& name : displayNames(profile))
        lines.push_back({++slot, name, cityShownTime(profile, name, utc, sendYear), {}, {}});
    return lines;
}

void previewMissingDst(const Profile& profile, int startYear, std::vector<PreviewLine>& lines) {
    for (PreviewLine& line : lines) line.missingDstYears = missingDstYears(profile, line.name, startYear);
}

}  // namespace quorlane
