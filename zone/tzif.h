#pragma once
// Compiled time-zone data as zic writes it (TZif, versions 1 to 4): a zone's
// transitions and local time types, and the POSIX TZ rule of the file's
// footer, which carries the zone on past its last transition.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorlane {

// One kind of local time a zone keeps.
struct LocalTimeType {
    int utcOffset = 0;  // seconds, east of UTC positive
    bool isDst = false;
    std::string abbreviation;

    bool operator==(const LocalTimeType&) const = default;
};

// A change of a zone's local time type at `at`.
struct ZoneTransition {
    std::chrono::sys_seconds at;
    LocalTimeType before;
    LocalTimeType after;
};

// A POSIX TZ rule such as "CET-1CEST,M3.5.0,M10.5.0/3": a standard time and,
// optionally, a daylight-saving time with the yearly dates of the changes
// (including the extensions of TZif version 3: rule times from -167 to 167
// hours, and daylight-saving time all year).
class PosixTzRule {
public:
    // Nothing when `text` is not such a rule.
    static std::optional<PosixTzRule> parse(std::string_view text);

    LocalTimeType typeAt(std::chrono::sys_seconds t) const;
    // The changes in [from, to), in order.
    std::vector<ZoneTransition> transitions(std::chrono::sys_seconds from, std::chrono::sys_seconds to) const;

    // One end of the daylight-saving period: its day in the year and its time
    // of day, the local time in force before the change.
    struct ChangeDay {
        enum class Kind { Julian1, Julian0, MonthWeekDay };
        Kind kind = Kind::MonthWeekDay;
        int month = 0;         // MonthWeekDay: 1-12
        int week = 0;          // MonthWeekDay: 1-5, 5 the last
        int day = 0;           // MonthWeekDay: weekday, 0 Sunday; Julian1: 1-365; Julian0: 0-365
        int timeSeconds = 7200;
    };

private:
    struct Interval {
        std::chrono::sys_seconds from, to;
    };
    // The daylight-saving periods that begin in the years `first` to `last`, merged.
    std::vector<Interval> dstPeriods(int first, int last) const;
    std::chrono::sys_seconds changeInstant(int year, const ChangeDay& day, int utcOffset) const;

    LocalTimeType m_standard;
    std::optional<LocalTimeType> m_daylight;
    ChangeDay m_start, m_end;
};

// One zone's compiled data.
class TzifZone {
public:
    struct Parsed;
    // The zone in `bytes`, or the reason they are not compiled time-zone data.
    static Parsed parse(std::string_view bytes);

    LocalTimeType typeAt(std::chrono::sys_seconds t) const;
    // Every change of the local time type (offset, DST flag or abbreviation)
    // in [from, to), in order: the transitions, then what the footer's rule gives.
    std::vector<ZoneTransition> transitions(std::chrono::sys_seconds from, std::chrono::sys_seconds to) const;

    // Where the file stops saying what the local time is: a version 2 file
    // or later with an empty footer (such as a right/ zone cut off where its
    // leap-second table expires) says nothing after its last transition.
    std::optional<std::chrono::sys_seconds> dataEnd() const;

    int version() const { return m_version; }  // 1 to 4
    // The footer's POSIX TZ text; empty when there is none.
    const std::string& footer() const { return m_footer; }

private:
    TzifZone() = default;
    const LocalTimeType& typeOfTransition(std::size_t i) const { return m_types[m_typeIndices[i]]; }

    int m_version = 1;
    std::vector<std::chrono::sys_seconds> m_times;  // ascending, in UTC (leap seconds taken out)
    std::vector<std::uint8_t> m_typeIndices;
    std::vector<LocalTimeType> m_types;
    std::string m_footer;
    std::optional<PosixTzRule> m_rule;
};

struct TzifZone::Parsed {
    std::optional<TzifZone> zone;
    std::string error;  // set when zone is not
};

}  // namespace quorlane
