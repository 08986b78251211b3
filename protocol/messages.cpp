#include "messages.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "city_record.h"

namespace quorlane {
namespace {

using namespace std::chrono;

constexpr std::string_view kDefaultAttr = "+000000000";
constexpr std::string_view kDefaultEntry = "0101000001010000";

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A stored value brought to its full width (Attr 10, a year entry 16
// characters): a character that is missing or is not a digit (the sign of
// Attr: not '+' or '-') is taken from `fallback`. The messages then always
// keep their length and stay printable. Held in place, without allocation:
// Send builds ten messages for each of up to 99 cities.
class Normalised {
public:
    Normalised(std::string_view stored, std::string_view fallback) : m_size(fallback.size())
    {
        for (std::size_t i = 0; i < m_size; ++i) {
            const bool ok = i < stored.size() &&
                            (fallback[i] == '+' ? (stored[i] == '+' || stored[i] == '-') : isDigit(stored[i]));
            m_text[i] = ok ? stored[i] : fallback[i];
        }
    }
    char operator[](std::size_t i) const { return m_text[i]; }
    std::string_view view(std::size_t pos, std::size_t count) const { return std::string_view(m_text.data() + pos, count); }

private:
    std::array<char, 16> m_text{};
    std::size_t m_size;
};

// Two digits of a normalised text, as a number.
int twoDigits(const Normalised& text, std::size_t pos)
{
    return (text[pos] - '0') * 10 + (text[pos + 1] - '0');
}

int clampedDevice(int deviceId)
{
    return std::clamp(deviceId, 0, kMaxDeviceId);
}

// "<IDnn>": the device header every answered message starts with.
std::string deviceHeader(int deviceId)
{
    const int id = clampedDevice(deviceId);
    std::string header(layout::kHeaderSize, '>');
    header.replace(0, layout::kHeaderOpen.size(), layout::kHeaderOpen);
    header[layout::kDevice.at] = char('0' + id / 10);
    header[layout::kDevice.at + 1] = char('0' + id % 10);
    return header;
}

// Appends `value` (0..99) as two digits.
void appendTwoDigits(std::string& out, int value)
{
    out += char('0' + value / 10 % 10);
    out += char('0' + value % 10);
}

std::string endInStandardTime(int year, const Normalised& entry, const Normalised& attr)
{
    const seconds advance = hours(twoDigits(attr, 6)) + minutes(twoDigits(attr, 8));
    // Month and day are carried as plain arithmetic, so a hand-edited month 13
    // or April 31 becomes a real date instead of an invalid one.
    const year_month firstMonth = std::chrono::year{std::clamp(year, 1, 9999)} / January + months(twoDigits(entry, 8) - 1);
    const sys_seconds end = sys_days{firstMonth / 1} + days(twoDigits(entry, 10) - 1) + hours(twoDigits(entry, 12)) +
                            minutes(twoDigits(entry, 14)) - advance;
    const sys_days date = floor<days>(end);
    const year_month_day ymd{date};
    const hh_mm_ss time{end - date};
    std::string text;
    text.reserve(8);
    appendTwoDigits(text, int(unsigned(ymd.month())));
    appendTwoDigits(text, int(unsigned(ymd.day())));
    appendTwoDigits(text, int(time.hours().count()));
    appendTwoDigits(text, int(time.minutes().count()));
    return text;
}

}  // namespace

std::string clearMemoryMessage(int deviceId)
{
    return deviceHeader(deviceId) + "<Z*>\r\n";
}

std::string cityYearMessage(int deviceId, int slot, int year, std::string_view attrText, std::string_view yearEntryText,
                            std::string_view currentYearEntryText)
{
    const Normalised attr(attrText, kDefaultAttr);
    const Normalised entry(yearEntryText, kDefaultEntry);
    const Normalised current(currentYearEntryText, kDefaultEntry);
    // A daylight-saving period over the turn of the year starts later in the
    // year than it ends; the halves sort as text because they are zero-padded.
    const bool overNewYear = current.view(0, 8) > current.view(8, 8);

    // Each field put where the layout has it, in a text that holds the
    // commas already, then made a string once: Send builds 990 of these for
    // 99 cities.
    using namespace layout::city_year;
    std::array<char, kCityYearLength> text;
    text.fill(',');
    const auto put = [&text](layout::Field field, std::string_view value) {
        std::copy_n(value.begin(), std::min(value.size(), field.size), text.begin() + field.at);
    };
    const auto putTwoDigits = [&text](layout::Field field, int value) {
        text[field.at] = char('0' + value / 10 % 10);
        text[field.at + 1] = char('0' + value % 10);
    };
    put({0, layout::kHeaderSize}, deviceHeader(deviceId));
    put({layout::kHeaderSize, kTagOpen.size()}, kTagOpen);
    putTwoDigits(kSlot, std::clamp(slot, 0, kMaxSlots));
    text[kTagClose] = '>';
    putTwoDigits(kYear, (year % 100 + 100) % 100);
    text[kSign.at] = attr[0];
    put(kOffset, attr.view(1, 4));
    text[kDstApplied.at] = dstAppliedFlag(attrText) ? '*' : ' ';
    text[kOverNewYear.at] = overNewYear ? '*' : ' ';
    put(kAdvance, attr.view(6, 4));
    put(kStart, entry.view(0, 8));
    put(kEnd, endInStandardTime(year, entry, attr));
    put({kSize, 2}, "\r\n");
    return std::string(text.data(), text.size());
}

std::string dstEndInStandardTime(int year, std::string_view yearEntry, std::string_view attr)
{
    return endInStandardTime(year, Normalised(yearEntry, kDefaultEntry), Normalised(attr, kDefaultAttr));
}

std::string timeSetMessage(std::chrono::sys_seconds utc)
{
    const sys_days date = floor<days>(utc);
    const year_month_day ymd{date};
    const hh_mm_ss time{utc - date};
    char text[32];
    std::snprintf(text, sizeof text, "<T%.2d%.2u%.2u%u%.2d%.2d%.2d>\r\n", (int(ymd.year()) % 100 + 100) % 100,
                  unsigned(ymd.month()), unsigned(ymd.day()), weekday(date).c_encoding(), int(time.hours().count()),
                  int(time.minutes().count()), int(time.seconds().count()));
    return text;
}

std::string formatSetMessage(int deviceId, int format)
{
    // The dialog gives 0, 1 or -1 (no choice, sent as '0'); anything else is
    // kept a digit so the message stays printable.
    return deviceHeader(deviceId) + "<H" + char('1' + std::clamp(format, -1, 8)) + ">\r\n";
}

}  // namespace quorlane
