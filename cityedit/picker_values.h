#pragma once
// Values for the editors' pickers from stored numbers. Hand-edited files can
// hold fields no picker can show (month 13, 31 April, hour 24); they open at
// the nearest valid value and are rewritten from the pickers on OK.

#include <QDate>
#include <QTime>

namespace quorlane {

// hour clamped to 0..23, minute to 0..59, seconds 0.
QTime clampedTime(int hour, int minute);

// month clamped to 1..12, day to 1..the month's length in `year`.
QDate clampedDate(int year, int month, int day);

// A list index clamped to 0..count-1.
int clampedIndex(int index, int count);

}  // namespace quorlane
