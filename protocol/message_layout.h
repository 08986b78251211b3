#pragma once
// Where each field of the clock's messages stands: the program writes its
// messages by it and the emulator reads them by it, so the two cannot drift
// apart. Offsets count from the first byte; CR LF follows each message.

#include <array>
#include <cstddef>
#include <string_view>

namespace quorlane::layout {

// A fixed-width field of a message.
struct Field {
    std::size_t at, size;
    constexpr std::string_view in(std::string_view message) const { return message.substr(at, size); }
    constexpr std::size_t end() const { return at + size; }
};

// "<IDnn>", at the start of every message but the time set.
inline constexpr std::string_view kHeaderOpen = "<ID";
inline constexpr Field kDevice{3, 2};
inline constexpr std::size_t kHeaderClose = 5;  // '>'
inline constexpr std::size_t kHeaderSize = 6;

// "<IDnn><Z*>"
inline constexpr std::string_view kClearMemoryTag = "<Z*>";
inline constexpr std::size_t kClearMemorySize = kHeaderSize + kClearMemoryTag.size();

// "<IDnn><Zss>yy,s,HHMM,f,t,HHMM,MMDDHHMM,MMDDHHMM"
namespace city_year {
inline constexpr std::string_view kTagOpen = "<Z";  // after the header
inline constexpr Field kSlot{8, 2};
inline constexpr std::size_t kTagClose = 10;        // '>'
inline constexpr Field kYear{11, 2};                // the year's last two digits
inline constexpr Field kSign{14, 1};                // '+' or '-'
inline constexpr Field kOffset{16, 4};              // HHMM
inline constexpr Field kDstApplied{21, 1};          // '*' or ' '
inline constexpr Field kOverNewYear{23, 1};         // '*' or ' '
inline constexpr Field kAdvance{25, 4};             // HHMM
inline constexpr Field kStart{30, 8};               // MMDDHHMM
inline constexpr Field kEnd{39, 8};                 // MMDDHHMM, in standard time
inline constexpr std::array<std::size_t, 7> kCommas = {13, 15, 20, 22, 24, 29, 38};
inline constexpr std::size_t kSize = 47;
// The fields that are all digits.
inline constexpr std::array<Field, 6> kDigitFields = {kSlot, kYear, kOffset, kAdvance, kStart, kEnd};
}  // namespace city_year

// "<TyymmddwHHMMSS>", for every clock on the line.
namespace time_set {
inline constexpr std::string_view kOpen = "<T";
inline constexpr Field kYear{2, 2};
inline constexpr Field kMonth{4, 2};
inline constexpr Field kDay{6, 2};
inline constexpr Field kWeekday{8, 1};  // 0 = Sunday
inline constexpr Field kHour{9, 2};
inline constexpr Field kMinute{11, 2};
inline constexpr Field kSecond{13, 2};
inline constexpr Field kDigits{2, 13};  // all of the above
inline constexpr std::size_t kClose = 15;  // '>'
inline constexpr std::size_t kSize = 16;
}  // namespace time_set

// "<IDnn><Hf>"
namespace format_set {
inline constexpr std::string_view kTagOpen = "<H";
inline constexpr Field kFormat{8, 1};  // '1' = 12 hour, '2' = 24 hour
inline constexpr std::size_t kTagClose = 9;
inline constexpr std::size_t kSize = 10;
}  // namespace format_set

// Every byte of a city-year message belongs to exactly one part: the header,
// the tag, a field or a comma.
constexpr bool cityYearCoversEveryByteOnce() {
    using namespace city_year;
    std::array<int, kSize> uses{};
    auto mark = [&uses](std::size_t at, std::size_t size) {
        for (std::size_t i = at; i < at + size && i < kSize; ++i) ++uses[i];
    };
    mark(0, kHeaderSize);
    mark(kHeaderSize, kTagOpen.size());
    mark(kTagClose, 1);
    for (const Field f : {kSlot, kYear, kSign, kOffset, kDstApplied, kOverNewYear, kAdvance, kStart, kEnd})
        mark(f.at, f.size);
    for (std::size_t comma : kCommas) mark(comma, 1);
    for (int n : uses)
        if (n != 1) return false;
    return kHeaderSize + kTagOpen.size() == kSlot.at && kEnd.end() == kSize;
}
static_assert(cityYearCoversEveryByteOnce());

}  // namespace quorlane::layout
