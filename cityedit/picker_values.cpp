/*
 * Pulls stored numbers to the nearest value a picker can show: clampedDate(2023, 4, 31) gives 30
 * April, and clampedIndex(7, 5) gives 4.
 */
#include "picker_values.h"

#include <algorithm>

namespace quorlane {

QTime clampedTime(int hour, int minute) { return QTime(std::clamp(hour, 0, 23), std::clamp(minute, 0, 59)); }

QDate clampedDate(int year, int month, int day) {
    const int m = std::clamp(month, 1, 12);
    const QDate first(year, m, 1);
    return QDate(year, m, std::clamp(day, 1, std::max(first.daysInMonth(), 1)));
}

int clampedIndex(int index, int count) { return std::clamp(index, 0, std::max(count - 1, 0)); }

}  // namespace quorlane
