/*
 * Supplies "now". localYear takes the year from nowLocal. SystemClock cuts system time to whole
 * seconds and converts it through the C library's local time.
 */
#include "clock.h"

#include <ctime>

namespace quorlane {

using namespace std::chrono;

int Clock::localYear() const {
    return int(year_month_day{floor<days>(nowLocal())}.year());
}

SysSeconds SystemClock::nowUtc() const { return floor<seconds>(system_clock::now()); }

LocalSeconds SystemClock::toLocal(SysSeconds utc) const {
    const std::time_t t = system_clock::to_time_t(utc);
    std::tm tm{};
#ifdef _WIN32
    _tzset();
    localtime_s(&tm, &t);
#else
    tzset();  // localtime_r need not notice a changed TZ by itself
    localtime_r(&t, &tm);
#endif
    // tm counts years from 1900 and months from 0, so both are shifted here.
    const local_days day{year{tm.tm_year + 1900} / month(unsigned(tm.tm_mon + 1)) / unsigned(tm.tm_mday)};
    return day + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
}

}  // namespace quorlane
