#pragma once
// The four messages of the clock device, byte for byte. Every message is
// printable ASCII ending in CR LF.

#include <chrono>
#include <string>
#include <string_view>

#include "device_settings.h"
#include "message_layout.h"

namespace quorlane {

// The device number and the slot have two digits on the wire.
inline constexpr int kMaxDeviceId = key::kId.max;
inline constexpr int kMaxSlots = 99;
// Each message's length on the wire, CR LF included.
inline constexpr std::size_t kClearMemoryLength = layout::kClearMemorySize + 2;
inline constexpr std::size_t kCityYearLength = layout::city_year::kSize + 2;
inline constexpr std::size_t kTimeSetLength = layout::time_set::kSize + 2;
inline constexpr std::size_t kFormatSetLength = layout::format_set::kSize + 2;

// "<IDnn><Z*>\r\n". `deviceId` must lie in 0..99.
std::string clearMemoryMessage(int deviceId);

// One displayed city for one year: "<IDnn><Zss>yy,s,HHMM,f,t,HHMM,MMDDHHMM,MMDDHHMM\r\n".
// `attr`, `yearEntry` (for `year`) and `currentYearEntry` are the stored texts;
// short or non-digit fields are filled from the defaults ("+000000000",
// "0101000001010000") so the message always has its 49 printable bytes.
std::string cityYearMessage(int deviceId, int slot, int year, std::string_view attr,
                            std::string_view yearEntry, std::string_view currentYearEntry);

// The DST end of a year entry moved back by the advance, carrying into the
// previous day, month and year: MMDDHHMM.
std::string dstEndInStandardTime(int year, std::string_view yearEntry, std::string_view attr);

// "<TyymmddwHHMMSS>\r\n" from a UTC instant.
std::string timeSetMessage(std::chrono::sys_seconds utc);

// "<IDnn><Hf>\r\n" with f = '1' + format (0 = 12 hour, 1 = 24 hour).
std::string formatSetMessage(int deviceId, int format);

}  // namespace quorlane
