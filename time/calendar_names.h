#pragma once
// The short English names of the months and weekdays, as every text of the
// program writes them (the DST table, the preview's date, the history, the
// city editor's lists, the emulator's report), whatever the host's locale.
// They are literals, so each name's data() is a C string.

#include <array>
#include <string_view>

namespace quorlane {

inline constexpr std::array<std::string_view, 12> kMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Sunday first, as the clock and C's tm_wday count them.
inline constexpr std::array<std::string_view, 7> kWeekdayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

}  // namespace quorlane
