// Plain-words descriptions of what the clock receives, for the emulator's log.

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "device_emulator.h"
#include "calendar_names.h"

namespace quorlane {
namespace {

bool allDigits(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

int number(std::string_view digits)
{
    int n = 0;
    for (char c : digits)
        n = n * 10 + (c - '0');
    return n;
}

std::string monthName(int month)
{
    if (month >= 1 && month <= 12)
        return std::string(kMonthNames[month - 1]);
    return "month " + std::to_string(month);
}

// "HHMM" as "HH:MM".
std::string hoursMinutes(std::string_view hhmm)
{
    return std::string(hhmm.substr(0, 2)) + ":" + std::string(hhmm.substr(2, 2));
}

// "MMDDHHMM" as "Mar 25 01:00".
std::string monthDayTime(std::string_view mmddhhmm)
{
    return monthName(number(mmddhhmm.substr(0, 2))) + " " + std::string(mmddhhmm.substr(2, 2)) + " " +
           hoursMinutes(mmddhhmm.substr(4, 4));
}

// "<IDnn>" at the start, with two digits.
bool hasDeviceHeader(std::string_view m)
{
    return m.size() >= 6 && m.substr(0, 3) == "<ID" && allDigits(m.substr(3, 2)) && m[5] == '>';
}

std::string device(std::string_view m)
{
    return "device " + std::string(m.substr(3, 2));
}

bool isCityYear(std::string_view m)
{
    if (m.size() != 47 || !hasDeviceHeader(m) || m.substr(6, 2) != "<Z" || m[10] != '>')
        return false;
    for (std::size_t comma : {13, 15, 20, 22, 24, 29, 38})
        if (m[comma] != ',')
            return false;
    return allDigits(m.substr(8, 2)) && allDigits(m.substr(11, 2)) && (m[14] == '+' || m[14] == '-') &&
           allDigits(m.substr(16, 4)) && allDigits(m.substr(25, 4)) && allDigits(m.substr(30, 8)) &&
           allDigits(m.substr(39, 8));
}

std::string decodeCityYear(std::string_view m)
{
    std::string text = "city year (" + device(m) + "): slot " + std::string(m.substr(8, 2)) + ", year " +
                       std::string(m.substr(11, 2)) + ", offset " + m[14] + hoursMinutes(m.substr(16, 4));
    text += m[21] == '*' ? ", DST applied" : ", no DST";
    text += m[23] == '*' ? ", DST over the turn of the year" : ", DST within the year";
    text += ", advance " + hoursMinutes(m.substr(25, 4));
    text += ", start " + monthDayTime(m.substr(30, 8));
    text += ", end " + monthDayTime(m.substr(39, 8)) + " standard time";
    return text;
}

std::string decodeTimeSet(std::string_view m)
{
    const int weekday = m[8] - '0';
    std::string text = "time set: ";
    text += weekday >= 0 && weekday <= 6 ? std::string(kWeekdayNames[weekday]) : "weekday " + std::string(1, m[8]);
    text += " " + std::string(m.substr(6, 2)) + " " + monthName(number(m.substr(4, 2))) + " 20" +
            std::string(m.substr(2, 2)) + ", " + std::string(m.substr(9, 2)) + ":" + std::string(m.substr(11, 2)) +
            ":" + std::string(m.substr(13, 2)) + " UTC";
    return text;
}

std::string decodeFormat(std::string_view m)
{
    std::string text = "display format (" + device(m) + "): ";
    switch (m[8]) {
    case '1': return text + "12 hour";
    case '2': return text + "24 hour";
    default: return text + "unknown format '" + escapeBytes(m.substr(8, 1)) + "'";
    }
}

}  // namespace

std::string escapeBytes(std::string_view bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c >= 0x7f) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

MessageKind messageKind(std::string_view m)
{
    if (m.size() == 10 && hasDeviceHeader(m) && m.substr(6) == "<Z*>")
        return MessageKind::ClearMemory;
    if (isCityYear(m))
        return MessageKind::CityYear;
    if (m.size() == 16 && m.substr(0, 2) == "<T" && allDigits(m.substr(2, 13)) && m[15] == '>')
        return MessageKind::TimeSet;
    if (m.size() == 10 && hasDeviceHeader(m) && m.substr(6, 2) == "<H" && m[9] == '>')
        return MessageKind::Format;
    return MessageKind::Unrecognised;
}

std::string decodeMessage(std::string_view m)
{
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
