/*
 * Turns a stored weekday rule into 16-digit year entries. boundaryDate finds the Nth or last
 * weekday of a month with std::chrono, and evaluate adds the clamped hour and minute.
 * monthDayHourMinute prints each boundary as eight digits, and evaluateRule joins start then end.
 * ApplyDstRule writes kDstYears such entries from the clock's local year, inside inOneChange.
 */
#include "dst_rule.h"

#include <algorithm>
#include <cstdio>

#include "city_list.h"
#include "clock.h"

namespace quorlane {
namespace {

// Week index 4 means "last"; indexes 0 to 3 mean first to fourth.
constexpr int kLastWeek = 4;

// The boundary's date and time, with hour and minute clamped like the day code.
struct BoundaryTime {
    std::chrono::year_month_day date;
    int hour;
    int minute;
};

BoundaryTime evaluate(const RuleBoundary& boundary, std::chrono::year year)
{
    return {boundaryDate(boundary.day, year), std::clamp(boundary.hour, 0, 23), std::clamp(boundary.minute, 0, 59)};
}

// "%m%d%H%M".
std::string monthDayHourMinute(const BoundaryTime& t)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.2u%.2u%.2d%.2d", unsigned(t.date.month()), unsigned(t.date.day()), t.hour,
                  t.minute);
    return text;
}

}  // namespace

std::chrono::year_month_day boundaryDate(const DayCode& day, std::chrono::year year)
{
    using namespace std::chrono;
    // Example: month 2, weekday 0 (Sunday in std::chrono) and week 4 give the last Sunday of
    // March, 28 March in 2027.
    const month m{unsigned(std::clamp(day.month, 0, 11) + 1)};
    const weekday wd{unsigned(std::clamp(day.weekday, 0, 6))};
    const int week = std::clamp(day.week, 0, kLastWeek);
    // "Last" is the fifth such weekday when the month has five, else the fourth.
    if (week == kLastWeek)
        return year_month_day{sys_days{year / m / wd[last]}};
    // Weeks 0-3 map to wd[1]-wd[4]; every month has a fourth of each weekday, so the date is
    // always valid.
    return year_month_day{sys_days{year / m / wd[unsigned(week + 1)]}};
}

std::string evaluateRule(std::string_view ruleText, int year)
{
    const Rule rule = Rule::parse(ruleText);
    // The clamp keeps the year within four digits.
    const std::chrono::year y{std::clamp(year, 1, 9999)};
    return monthDayHourMinute(evaluate(rule.start, y)) + monthDayHourMinute(evaluate(rule.end, y));
}

WriteResult ApplyDstRule(Profile& profile, const Clock& clock, std::string_view name)
{
    return inOneChange(profile, [&] {
        const std::string rule = readCity(profile, name).rule;
        const int firstYear = clock.localYear();
        for (int year = firstYear; year < firstYear + kDstYears; ++year) {
            // The first failed write's result is returned and later years are not written.
            if (WriteResult result = writeYearEntry(profile, name, year, evaluateRule(rule, year)); !result)
                return result;
        }
        return WriteResult{};
    });
}

}  // namespace quorlane
