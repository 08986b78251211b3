#pragma once
// A city's record: the fixed-position texts Attr (10 characters), Rule (17)
// and one year entry (16 digits) per year, stored in the city's own section.
// Every reader takes a field by position and width; a field past the end of
// the text yields only what exists, and a field without leading digits is 0.

#include <optional>
#include <string>
#include <string_view>

namespace quorlane {

inline constexpr std::string_view kDefaultRule = "00000000000000000";
inline constexpr std::string_view kDefaultYearEntry = "0101000001010000";

// Each shown city is sent this many years of DST dates, the current year
// first: the years the DST table shows, a rule writes, a zone city is checked
// over and the history says a Send loaded.
inline constexpr int kDstYears = 10;

// The characters of `text` at [pos, pos + width) that exist (possibly none).
std::string_view fieldText(std::string_view text, std::size_t pos, std::size_t width);
// The number read from that field: optional blanks, optional sign, leading
// decimal digits; 0 when there are none.
int fieldNumber(std::string_view text, std::size_t pos, std::size_t width);
// Leading-number read of a whole text, as atoi does (saturating).
int leadingNumber(std::string_view text);

// Whether an Attr text says the city applies DST: position 5 is '1'. Anything
// else (another digit, a blank, a short text) is not, as the clock is told.
bool dstAppliedFlag(std::string_view attrText);

// Time adjustment, DST flag and DST advance: "%c%.2d%.2d%d%.2d%.2d".
struct Attr {
    char sign = '+';       // '+' or '-'; 0 when the stored text is empty
    int adjustHours = 0;   // positions 1-2
    int adjustMinutes = 0; // positions 3-4
    int dstApplied = 0;    // position 5: 1 when it is '1' (dstAppliedFlag), else 0
    int advanceHours = 0;  // positions 6-7
    int advanceMinutes = 0;// positions 8-9

    static Attr parse(std::string_view text);
    std::string format() const;
};

// A day code: week index x 1000 + weekday index x 100 + month index.
struct DayCode {
    int week = 0;     // 0..4, 4 = last
    int weekday = 0;  // 0 = Sunday .. 6 = Saturday
    int month = 0;    // 0 = January .. 11 = December

    static DayCode unpack(int code);
    int pack() const { return week * 1000 + weekday * 100 + month; }
};

// One boundary of a rule, in the city's wall-clock time.
struct RuleBoundary {
    DayCode day;
    int hour = 0;
    int minute = 0;
};

// "%d%.4d%.2d%.2d%.4d%.2d%.2d": use-rules flag, start day code, start hour,
// start minute, end day code, end hour, end minute.
struct Rule {
    int useRules = 0;
    RuleBoundary start;
    RuleBoundary end;

    // Fields read one by one (positions 1, 2, 3-4, 5-6, 7-8, 9, 10, 11-12,
    // 13-14, 15-16), as rule evaluation reads them.
    static Rule parse(std::string_view text);
    // Day codes read whole (positions 1-4 and 9-12), as the city editor reads them.
    static Rule parseForEditor(std::string_view text);
    std::string format() const;
};

// Month, day, hour, minute of the start (normal time) and end (DST time).
struct YearEntry {
    int startMonth = 1, startDay = 1, startHour = 0, startMinute = 0;
    int endMonth = 1, endDay = 1, endHour = 0, endMinute = 0;

    static YearEntry parse(std::string_view text);
    std::string format() const;  // eight "%.2d" fields
};

// The key of a year entry: the year printed "%d".
std::string yearKey(int year);

// Why `name` cannot be a city (it becomes an INI section name and a comma-list
// entry), or nothing when it can.
std::optional<std::string> cityNameProblem(std::string_view name);

}  // namespace quorlane
