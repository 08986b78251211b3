// Plain-words descriptions of what the clock receives, for the emulator's log.

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "device_emulator.h"
#include "message_layout.h"
#include "calendar_names.h"

namespace quorlane {
namespace {

// An empty view is false, so a zero-length field never counts as digits; otherwise every byte must
// be an ASCII digit.
bool allDigits(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A value outside 1 to 12, such as 13, gives "month 13" instead of indexing past kMonthNames.
std::string monthName(int month)
{
    if (month >= 1 && month <= 12)
        return std::string(kMonthNames[month - 1]);
    return "month " + std::to_string(month);
}

// "HHMM" as "HH:MM".
std::string hoursMinutes(std::string_view hhmm)
{
    // The input is taken as two and then two characters; callers pass fixed-width fields of a
    // message that messageKind has already matched.
    return std::string(hhmm.substr(0, 2)) + ":" + std::string(hhmm.substr(2, 2));
}

// "MMDDHHMM" as "Mar 25 01:00".
std::string monthDayTime(std::string_view mmddhhmm)
{
    // "03250100": digitsValue("03") is 3, giving month name 3, then " 25 ", then
    // hoursMinutes("0100"), which gives "01:00".
    return monthName(digitsValue(mmddhhmm.substr(0, 2))) + " " + std::string(mmddhhmm.substr(2, 2)) + " " +
           hoursMinutes(mmddhhmm.substr(4, 4));
}

namespace city_year = layout::city_year;
namespace time_set = layout::time_set;
namespace format_set = layout::format_set;

// "<IDnn>" at the start, with two digits.
bool hasDeviceHeader(std::string_view m)
{
    // The size test comes first, so the prefix test, the device field and the closing byte are
    // read only from a message long enough to hold the header.
    return m.size() >= layout::kHeaderSize && m.starts_with(layout::kHeaderOpen) &&
           allDigits(layout::kDevice.in(m)) && m[layout::kHeaderClose] == '>';
}

// Only called on messages whose header hasDeviceHeader accepted, so the device field holds two
// digits.
std::string device(std::string_view m)
{
    return "device " + std::string(layout::kDevice.in(m));
}

bool isCityYear(std::string_view m)
{
    // The exact size is tested before any fixed position is read, so each comma, digit-field and
    // sign index below stays inside the message.
    if (m.size() != city_year::kSize || !hasDeviceHeader(m) ||
        m.substr(layout::kHeaderSize, city_year::kTagOpen.size()) != city_year::kTagOpen || m[city_year::kTagClose] != '>')
        return false;
    for (std::size_t comma : city_year::kCommas)
        if (m[comma] != ',')
            return false;
    for (const layout::Field field : city_year::kDigitFields)
        if (!allDigits(field.in(m)))
            return false;
    // The sign has to be '+' or '-', because decodeCityYear puts it directly in front of the
    // offset.
    const char sign = m[city_year::kSign.at];
    return sign == '+' || sign == '-';
}

std::string decodeCityYear(std::string_view m)
{
    using namespace city_year;
    std::string text = "city year (" + device(m) + "): slot " + std::string(kSlot.in(m)) + ", year " +
                       std::string(kYear.in(m)) + ", offset " + std::string(kSign.in(m)) + hoursMinutes(kOffset.in(m));
    // Only '*' means the flag is set; any other byte at that position reads as not set.
    text += m[kDstApplied.at] == '*' ? ", DST applied" : ", no DST";
    text += m[kOverNewYear.at] == '*' ? ", DST over the turn of the year" : ", DST within the year";
    text += ", advance " + hoursMinutes(kAdvance.in(m));
    text += ", start " + monthDayTime(kStart.in(m));
    text += ", end " + monthDayTime(kEnd.in(m)) + " standard time";
    return text;
}

std::string decodeTimeSet(std::string_view m)
{
    using namespace time_set;
    // Subtracting '0' maps a digit to 0 to 9; 7, 8 and 9 fail the range test and print as "weekday
    // 7" and so on.
    const int weekday = m[kWeekday.at] - '0';
    std::string text = "time set: ";
    text += weekday >= 0 && weekday <= 6 ? std::string(kWeekdayNames[weekday]) : "weekday " + std::string(kWeekday.in(m));
    // The year carries two digits, and "20" is put in front, so "31" reads as 2031.
    text += " " + std::string(kDay.in(m)) + " " + monthName(digitsValue(kMonth.in(m))) + " 20" +
            std::string(kYear.in(m)) + ", " + std::string(kHour.in(m)) + ":" + std::string(kMinute.in(m)) + ":" +
            std::string(kSecond.in(m)) + " UTC";
    return text;
}

std::string decodeFormat(std::string_view m)
{
    std::string text = "display format (" + device(m) + "): ";
    // Only '1' and '2' are known; any other byte is escaped, so a control byte stays readable in
    // the log.
    switch (m[format_set::kFormat.at]) {
    case '1': return text + "12 hour";
    case '2': return text + "24 hour";
    default: return text + "unknown format '" + escapeBytes(format_set::kFormat.in(m)) + "'";
    }
}

}  // namespace

std::string escapeBytes(std::string_view bytes)
{
    std::string out;
    // Bytes are read as unsigned char, so bytes from 0x80 up compare as high values rather than
    // negative ones and take the hex branch.
    for (unsigned char c : bytes) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c >= 0x7f) {
            // Five bytes hold the backslash, the x, two hex digits and the terminator; for
            // example, 0x1b becomes "\x1b".
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

// The input is not checked: callers pass fields already tested as digits. "07" gives 0*10+0 = 0,
// then 0*10+7 = 7, and an empty view gives 0.
int digitsValue(std::string_view digits)
{
    int n = 0;
    for (char c : digits)
        n = n * 10 + (c - '0');
    return n;
}

// The tests run in order and the first match wins. Time set alone has no device header, and
// anything that none of the tests match is Unrecognised.
MessageKind messageKind(std::string_view m)
{
    if (m.size() == layout::kClearMemorySize && hasDeviceHeader(m) && m.substr(layout::kHeaderSize) == layout::kClearMemoryTag)
        return MessageKind::ClearMemory;
    if (isCityYear(m))
        return MessageKind::CityYear;
    if (m.size() == time_set::kSize && m.starts_with(time_set::kOpen) && allDigits(time_set::kDigits.in(m)) &&
        m[time_set::kClose] == '>')
        return MessageKind::TimeSet;
    if (m.size() == format_set::kSize && hasDeviceHeader(m) &&
        m.substr(layout::kHeaderSize, format_set::kTagOpen.size()) == format_set::kTagOpen && m[format_set::kTagClose] == '>')
        return MessageKind::Format;
    return MessageKind::Unrecognised;
}

std::string decodeMessage(std::string_view m)
{
    // Every known kind returns a description; Unrecognised breaks out to the escaped dump of the
    // whole message.
    switch (messageKind(m)) {
    case MessageKind::ClearMemory: return "clear memory (" + device(m) + ")";
    case MessageKind::CityYear: return decodeCityYear(m);
    case MessageKind::TimeSet: return decodeTimeSet(m);
    case MessageKind::Format: return decodeFormat(m);
    case MessageKind::Unrecognised: break;
    }
    return "unrecognised message: " + escapeBytes(m);
}

}  // namespace quorlane
