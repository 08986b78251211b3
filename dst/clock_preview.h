#pragma once
// What the clock shows for each city of the Display list at a given instant:
// UTC plus the city's time adjustment, plus its DST advance while the instant
// lies inside the stored DST period of that year. Computed from the stored
// record alone, as the clock computes it from what Send gave it.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "city_record.h"
#include "clock.h"

namespace quorlane {

class Profile;

// Whether Send marks a city's DST periods as running over the turn of the
// year: in the current year's entry as stored, the start (positions 0-7)
// sorts after the end (8-15) as text. The mark goes with all ten years.
bool marksOverNewYear(std::string_view currentYearEntryText);

// Where a year's DST period begins and ends, both in standard wall time: the
// stored start, and the stored end (daylight time) less the advance.
struct DstBounds {
    LocalSeconds start;
    LocalSeconds end;
};
DstBounds dstBounds(const YearEntry& entry, int year, int advanceMinutes);

// Whether `standardTime` (the city's standard wall time, in `entry`'s year
// `year`) lies in the entry's DST period, as the clock decides it: from the
// start (standard time) to the end (daylight time, so `advanceMinutes`
// earlier in standard time); for a period marked over the turn of the year,
// after the start or before the end. The mark comes from the current year's
// entry (marksOverNewYear), so a year whose own dates run the other way is
// shown wrongly. Equal start and end within the year is no period at all.
bool insideDstPeriod(const YearEntry& entry, int year, LocalSeconds standardTime, int advanceMinutes, bool overNewYear);
// The same with the mark taken from `entry` itself (as when it is the current year's).
bool insideDstPeriod(const YearEntry& entry, int year, LocalSeconds standardTime, int advanceMinutes);

struct ShownTime {
    LocalSeconds time;  // the city's wall time on the clock
    bool inDst = false;
};

// What the clock shows for city `name` at `utc`, loaded by a Send in
// `sendYear` (the host's year then: it decides the over-the-year mark).
ShownTime cityShownTime(const Profile& profile, std::string_view name, SysSeconds utc, int sendYear);

// "YYYY-MM-DD HH:MM" in 24-hour form; in 12-hour form "YYYY-MM-DD hh:MM AM"
// (or PM), with 12 for the hour after midnight and after noon.
std::string formatShownTime(LocalSeconds time, bool twentyFourHour);

// One slot drawn as the clock shows it: the time in large digits ("14:05", or
// "02:05" with "PM" in 12-hour form) and the date beneath ("Sun 13 Dec 2026").
struct ClockFace {
    std::string time;
    std::string period;  // "AM" or "PM"; empty in 24-hour form
    std::string date;
};
ClockFace clockFace(LocalSeconds time, bool twentyFourHour);

// Whether the clock is set to the 24-hour format ([Display] Format 1; 0,
// the default, is 12 hour).
bool clockShows24Hour(const Profile& profile);

struct PreviewLine {
    int slot = 0;        // 1 for the first Display entry
    std::string name;
    ShownTime shown;
    std::vector<int> missingDstYears;  // see previewMissingDst
    std::vector<int> wrongYears;       // years the clock will show a wrong time in (filled by the zone code)
};

// One line per Display entry, in slot order, as a Send in `sendYear` loads the clock.
std::vector<PreviewLine> previewDisplay(const Profile& profile, SysSeconds utc, int sendYear);

// Fills each line's missingDstYears: the years among the ten Send transmits
// from `startYear` that its city, applying DST, has no dates for.
void previewMissingDst(const Profile& profile, int startYear, std::vector<PreviewLine>& lines);

}  // namespace quorlane
