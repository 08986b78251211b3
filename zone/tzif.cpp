/*
 * Turns compiled zone-file bytes into a TzifZone and footer text into a PosixTzRule, then answers
 * which local time type holds at an instant and which changes fall in a range. TzifZone::parse
 * reads a header; for version 2 and later it skips the 32-bit block and reads a second header. It
 * then checks the counts, reads the block through the Bytes cursor, subtracts leap seconds and
 * parses the footer rule. Before the first transition a zone answers with its first type, and
 * after the last it answers with the footer's rule. That rule builds merged daylight periods year
 * by year from changeInstant.
 */
#include "tzif.h"

#include <algorithm>
#include <functional>

namespace quorlane {

using namespace std::chrono;

namespace {

// Calendar arithmetic is kept well inside what <chrono>'s year holds.
constexpr int kMinYear = -9000;
constexpr int kMaxYear = 12000;
// zic's earliest time is -2^59; anything far beyond is not a date.
constexpr std::int64_t kTimeLimit = std::int64_t(1) << 60;
// What local time types may differ from UTC: -24:59:59 to 25:59:59.
constexpr int kMinOffset = -89999;
constexpr int kMaxOffset = 93599;

// The instant is clamped to the years kMinYear to kMaxYear before the calendar conversion, so any
// instant in the range read gives a year <chrono> can hold; anything beyond counts as 12000.
int yearOf(sys_seconds t) {
    const sys_seconds lowest = sys_days{year{kMinYear} / January / 1};
    const sys_seconds highest = sys_days{year{kMaxYear} / January / 1};
    return int(year_month_day{floor<days>(std::clamp(t, lowest, highest))}.year());
}

// Reading a POSIX TZ text.
class TzText {
public:
    // A cursor over a POSIX TZ text: m_pos only moves forward and never passes the end, and each
    // reader below stops at the first character it does not accept.
    explicit TzText(std::string_view text) : m_text(text) {}

    bool atEnd() const { return m_pos == m_text.size(); }
    bool peek(char c) const { return !atEnd() && m_text[m_pos] == c; }
    bool take(char c) {
        if (!peek(c)) return false;
        ++m_pos;
        return true;
    }
    bool peekDigit() const { return !atEnd() && isDigit(m_text[m_pos]); }
    bool peekSignOrDigit() const { return peekDigit() || peek('+') || peek('-'); }

    // "<+0330>" or "CET".
    std::optional<std::string> name() {
        std::string result;
        if (take('<')) {
            while (!atEnd() && m_text[m_pos] != '>') {
                const char c = m_text[m_pos++];
                if (!isAlnum(c) && c != '+' && c != '-') return std::nullopt;
                result += c;
            }
            if (!take('>') || result.empty()) return std::nullopt;
            return result;
        }
        while (!atEnd() && isAlpha(m_text[m_pos])) result += m_text[m_pos++];
        if (result.size() < 3) return std::nullopt;
        return result;
    }

    // [+|-]hh[:mm[:ss]] in seconds, hours up to `maxHours`.
    std::optional<int> duration(int maxHours) {
        int sign = 1;
        if (take('-')) sign = -1;
        else take('+');
        const auto hours = number(0, maxHours);
        if (!hours) return std::nullopt;
        int seconds = *hours * 3600;
        if (take(':')) {
            const auto minutes = number(0, 59);
            if (!minutes) return std::nullopt;
            seconds += *minutes * 60;
            if (take(':')) {
                const auto secs = number(0, 59);
                if (!secs) return std::nullopt;
                seconds += *secs;
            }
        }
        return sign * seconds;
    }

    // Up to three digits, within [min, max].
    std::optional<int> number(int min, int max) {
        int value = 0, digits = 0;
        while (peekDigit() && digits < 3) {
            value = value * 10 + (m_text[m_pos++] - '0');
            ++digits;
        }
        if (digits == 0 || peekDigit() || value < min || value > max) return std::nullopt;
        return value;
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
    static bool isAlnum(char c) { return isDigit(c) || isAlpha(c); }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

// Three forms: "Jn" (1-365), "n" (0-365) and "Mm.w.d". An optional "/time" of up to 167 hours
// either way follows; without it timeSeconds keeps its 7200. For example, "M3.5.0/3" gives the
// last Sunday of March at 10800.
std::optional<PosixTzRule::ChangeDay> changeDay(TzText& text) {
    using Kind = PosixTzRule::ChangeDay::Kind;
    PosixTzRule::ChangeDay day;
    if (text.take('J')) {
        const auto n = text.number(1, 365);
        if (!n) return std::nullopt;
        day.kind = Kind::Julian1, day.day = *n;
    } else if (text.take('M')) {
        const auto m = text.number(1, 12);
        if (!m || !text.take('.')) return std::nullopt;
        const auto w = text.number(1, 5);
        if (!w || !text.take('.')) return std::nullopt;
        const auto d = text.number(0, 6);
        if (!d) return std::nullopt;
        day.kind = Kind::MonthWeekDay, day.month = *m, day.week = *w, day.day = *d;
    } else {
        const auto n = text.number(0, 365);
        if (!n) return std::nullopt;
        day.kind = Kind::Julian0, day.day = *n;
    }
    if (text.take('/')) {
        const auto time = text.duration(167);
        if (!time) return std::nullopt;
        day.timeSeconds = *time;
    }
    return day;
}

// Reading the big-endian fields of a TZif file.
class Bytes {
public:
    // take() returns fewer bytes than asked near the end instead of failing, so callers check
    // left() before reading when they need every byte.
    explicit Bytes(std::string_view data) : m_data(data) {}
    std::size_t left() const { return m_data.size() - m_pos; }
    std::string_view take(std::size_t n) {
        const std::string_view part = m_data.substr(m_pos, std::min(n, left()));
        m_pos += part.size();
        return part;
    }
    std::uint64_t unsignedValue(std::size_t width) {
        std::uint64_t value = 0;
        for (const char c : take(width)) value = value << 8 | std::uint8_t(c);
        return value;
    }
    // Sign extension moves the value's top byte to bit 63 and shifts it back arithmetically: width
    // 4, 0xFFFFFFFF gives -1. Callers pass 4 or 8.
    std::int64_t signedValue(std::size_t width) {
        const std::uint64_t value = unsignedValue(width);
        const unsigned shift = unsigned(64 - 8 * width);
        return std::int64_t(value << shift) >> shift;
    }

private:
    std::string_view m_data;
    std::size_t m_pos = 0;
};

struct Header {
    char version = 0;
    std::uint64_t isUtCount = 0, isStdCount = 0, leapCount = 0, timeCount = 0, typeCount = 0, charCount = 0;

    // The bytes of one data block in file order are the times, one type index per time, 6 bytes
    // per type, the designation characters, leap records of timeSize + 4, then one byte per isstd
    // and isut flag. For 10 times, 3 types and 12 characters with 4-byte times: 40 + 10 + 18 + 12
    // = 80.
    std::uint64_t blockSize(std::uint64_t timeSize) const {
        return timeCount * timeSize + timeCount + typeCount * 6 + charCount + leapCount * (timeSize + 4) +
               isStdCount + isUtCount;
    }
};

// 4 bytes "TZif", 1 version byte, 15 unused, six 4-byte counts: 44.
constexpr std::size_t kHeaderSize = 44;

std::optional<Header> readHeader(Bytes& in, std::string& error) {
    if (in.left() < kHeaderSize || in.take(4) != "TZif") {
        error = "not compiled time-zone data";
        return std::nullopt;
    }
    Header h;
    // The version byte is '\0' for version 1 and a digit from '2' for later ones; TzifZone::parse
    // decides which it accepts.
    h.version = in.take(1)[0];
    in.take(15);
    h.isUtCount = in.unsignedValue(4);
    h.isStdCount = in.unsignedValue(4);
    h.leapCount = in.unsignedValue(4);
    h.timeCount = in.unsignedValue(4);
    h.typeCount = in.unsignedValue(4);
    h.charCount = in.unsignedValue(4);
    return h;
}

// The counts of the block that is read, not skipped.
bool countsAgree(const Header& h, std::string& error) {
    // Type indices are single bytes, so at most 256 types. There must be at least one type and one
    // designation character. The isut and isstd counts are either absent or one per type.
    if (h.typeCount == 0 || h.typeCount > 256 || h.charCount == 0 ||
        (h.isUtCount != 0 && h.isUtCount != h.typeCount) || (h.isStdCount != 0 && h.isStdCount != h.typeCount)) {
        error = "damaged (its header's counts do not agree)";
        return false;
    }
    return true;
}

// A truncated 32-bit block is skipped only as far as the data goes, leaving nothing, so the second
// readHeader then fails.
void skipBlock(Bytes& in, const Header& h) { in.take(std::size_t(std::min<std::uint64_t>(h.blockSize(4), in.left()))); }

struct Block {
    std::vector<std::int64_t> times;
    std::vector<std::uint8_t> typeIndices;
    std::vector<LocalTimeType> types;
    std::vector<std::pair<std::int64_t, std::int64_t>> leaps;  // occurrence, correction
};

std::optional<Block> readBlock(Bytes& in, const Header& h, std::size_t timeSize, std::string& error) {
    // The whole block must be present before anything is read, so no read below comes up short.
    if (in.left() < h.blockSize(timeSize)) {
        error = "damaged (it ends too early)";
        return std::nullopt;
    }
    Block b;
    for (std::uint64_t i = 0; i < h.timeCount; ++i) {
        const std::int64_t t = in.signedValue(timeSize);
        // Times must rise strictly and stay within ±2^60; an equal neighbour is rejected too.
        if (t <= -kTimeLimit || t >= kTimeLimit || (!b.times.empty() && t <= b.times.back())) {
            error = "damaged (its transition times are out of order or out of range)";
            return std::nullopt;
        }
        b.times.push_back(t);
    }
    for (std::uint64_t i = 0; i < h.timeCount; ++i) {
        const auto index = std::uint8_t(in.unsignedValue(1));
        if (index >= h.typeCount) {
            error = "damaged (a transition names a local time type that does not exist)";
            return std::nullopt;
        }
        b.typeIndices.push_back(index);
    }
    std::vector<std::uint8_t> designations;
    for (std::uint64_t i = 0; i < h.typeCount; ++i) {
        const std::int64_t offset = in.signedValue(4);
        const auto isDst = in.unsignedValue(1);
        const auto designation = std::uint8_t(in.unsignedValue(1));
        if (offset < kMinOffset || offset > kMaxOffset || isDst > 1 || designation >= h.charCount) {
            error = "damaged (a local time type is out of range)";
            return std::nullopt;
        }
        b.types.push_back({int(offset), isDst == 1, {}});
        designations.push_back(designation);
    }
    const std::string_view chars = in.take(h.charCount);
    for (std::size_t i = 0; i < b.types.size(); ++i) {
        // Each abbreviation runs from its designation offset to the next NUL or the end of the
        // characters: with "LMT\0CET\0" offset 4 gives "CET".
        const std::string_view rest = chars.substr(designations[i]);
        b.types[i].abbreviation = std::string(rest.substr(0, rest.find('\0')));
    }
    for (std::uint64_t i = 0; i < h.leapCount; ++i) {
        const std::int64_t occurrence = in.signedValue(timeSize);
        const std::int64_t correction = in.signedValue(4);
        if (occurrence <= -kTimeLimit || occurrence >= kTimeLimit || (!b.leaps.empty() && occurrence <= b.leaps.back().first)) {
            error = "damaged (its leap seconds are out of order)";
            return std::nullopt;
        }
        b.leaps.emplace_back(occurrence, correction);
    }
    // The isstd and isut flags are passed over without being kept.
    in.take(h.isStdCount + h.isUtCount);
    return b;
}

// A file that counts leap seconds (the right/ zones) gives its times with
// them; without them they are UTC as the clock and the rest of this program
// count it.
bool takeOutLeapSeconds(Block& b, std::string& error) {
    // Each time loses the correction of the last leap record at or before it, so with leaps (1000,
    // 1) and (2000, 2), time 2500 becomes 2498 and time 500 stays.
    if (b.leaps.empty()) return true;
    for (std::int64_t& t : b.times) {
        auto leap = std::upper_bound(b.leaps.begin(), b.leaps.end(), t,
                                     [](std::int64_t value, const auto& l) { return value < l.first; });
        if (leap != b.leaps.begin()) t -= std::prev(leap)->second;
    }
    // Subtracting can make two times meet or swap, so the strict order is checked again.
    if (std::adjacent_find(b.times.begin(), b.times.end(), std::greater_equal<>()) != b.times.end()) {
        error = "damaged (its leap seconds put its transitions out of order)";
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------

std::optional<PosixTzRule> PosixTzRule::parse(std::string_view text) {
    TzText in(text);
    PosixTzRule rule;
    const auto stdName = in.name();
    if (!stdName) return std::nullopt;
    const auto stdOffset = in.duration(24);
    if (!stdOffset) return std::nullopt;
    // POSIX offsets count west of UTC as positive, so they are negated: "CET-1" gives utcOffset
    // 3600.
    rule.m_standard = {-*stdOffset, false, *stdName};
    if (in.atEnd()) return rule;

    const auto dstName = in.name();
    if (!dstName) return std::nullopt;
    // Without its own offset, daylight time is one hour ahead of standard time; a ',' right after
    // the name means no offset.
    int dstOffset = rule.m_standard.utcOffset + 3600;
    if (in.peekSignOrDigit()) {
        const auto offset = in.duration(24);
        if (!offset) return std::nullopt;
        dstOffset = -*offset;
    }
    rule.m_daylight = LocalTimeType{dstOffset, true, *dstName};
    if (in.atEnd()) {
        // No dates given: the United States' rules, as the C library assumes.
        rule.m_start = {ChangeDay::Kind::MonthWeekDay, 3, 2, 0, 7200};
        // That is the second Sunday of March to the first Sunday of November, both at 02:00.
        rule.m_end = {ChangeDay::Kind::MonthWeekDay, 11, 1, 0, 7200};
        return rule;
    }
    // When dates are given, both must be present, joined by ',', and nothing may follow the
    // second.
    if (!in.take(',')) return std::nullopt;
    const auto start = changeDay(in);
    if (!start || !in.take(',')) return std::nullopt;
    const auto end = changeDay(in);
    if (!end || !in.atEnd()) return std::nullopt;
    rule.m_start = *start;
    rule.m_end = *end;
    return rule;
}

// The local day is found first, then the time of day is added, which may pass midnight either way.
// The offset in force before the change is subtracted. For "M3.5.0" in 2024 with offset 3600,
// March 31 02:00 local gives 01:00 UTC.
sys_seconds PosixTzRule::changeInstant(int y, const ChangeDay& day, int utcOffset) const {
    const year yy{y};
    local_days date;
    switch (day.kind) {
    // J60 in a leap year is January 1 + 59 + 1 day, March 1, as in any other year.
    case ChangeDay::Kind::Julian1:
        // February 29 is never counted: day 60 is March 1 in every year.
        date = local_days{yy / January / 1} + days{day.day - 1} + days{yy.is_leap() && day.day >= 60 ? 1 : 0};
        break;
    // Unlike J, this form counts February 29: day 59 of a leap year is February 29.
    case ChangeDay::Kind::Julian0:
        date = local_days{yy / January / 1} + days{day.day};
        break;
    case ChangeDay::Kind::MonthWeekDay: {
        const month m{unsigned(day.month)};
        const weekday wd{unsigned(day.day)};
        // Week 5 means the last such weekday of the month, even in months with only four.
        date = day.week == 5 ? local_days{yy / m / wd[last]} : local_days{yy / m / wd[unsigned(day.week)]};
        break;
    }
    }
    const local_seconds wall = date + seconds{day.timeSeconds};
    return sys_seconds{wall.time_since_epoch() - seconds{utcOffset}};
}

std::vector<PosixTzRule::Interval> PosixTzRule::dstPeriods(int first, int last) const {
    std::vector<Interval> periods;
    if (!m_daylight) return periods;
    // Each start is computed with the standard offset and each end with the daylight one, since
    // that is the time in force before each change.
    for (int y = std::max(first, kMinYear); y <= std::min(last, kMaxYear); ++y) {
        const sys_seconds start = changeInstant(y, m_start, m_standard.utcOffset);
        // The period ends at the first end after its start: in the same year
        // in the north, in the next one in the south.
        sys_seconds end = changeInstant(y, m_end, m_daylight->utcOffset);
        if (end <= start) end = changeInstant(y + 1, m_end, m_daylight->utcOffset);
        // An end that is still not after its start gives no period for that year.
        if (end > start) periods.push_back({start, end});
    }
    std::sort(periods.begin(), periods.end(), [](const Interval& a, const Interval& b) { return a.from < b.from; });
    // With "EST5EDT,0/0,J365/25", one year's end (Dec 31 25:00 EDT) is 05:00 UTC on January 1,
    // exactly the next start, so the years merge into one period.
    std::vector<Interval> merged;
    for (const Interval& p : periods) {
        // Periods that meet or overlap are one: daylight-saving time all year.
        if (!merged.empty() && p.from <= merged.back().to) merged.back().to = std::max(merged.back().to, p.to);
        else merged.push_back(p);
    }
    return merged;
}

LocalTimeType PosixTzRule::typeAt(sys_seconds t) const {
    if (!m_daylight) return m_standard;
    const int y = yearOf(t);
    // A period counted under an earlier year can run into year y, and rule times of up to 167
    // hours can pull the next year's start into y, so neighbouring years are included.
    for (const Interval& p : dstPeriods(y - 2, y + 1))
        if (p.from <= t && t < p.to) return *m_daylight;
    return m_standard;
}

std::vector<ZoneTransition> PosixTzRule::transitions(sys_seconds from, sys_seconds to) const {
    std::vector<ZoneTransition> result;
    if (!m_daylight || from >= to) return result;
    // The merged periods are sorted and do not meet, so starts and ends come out alternating and
    // ascending.
    for (const Interval& p : dstPeriods(yearOf(from) - 2, yearOf(to) + 1)) {
        if (from <= p.from && p.from < to) result.push_back({p.from, m_standard, *m_daylight});
        if (from <= p.to && p.to < to) result.push_back({p.to, *m_daylight, m_standard});
    }
    return result;
}

// ---------------------------------------------------------------------------

TzifZone::Parsed TzifZone::parse(std::string_view bytes) {
    Parsed parsed;
    Bytes in(bytes);
    auto header = readHeader(in, parsed.error);
    if (!header) return parsed;
    // A version byte above '4' is accepted and read as version 4, and anything else below '2' is
    // refused.
    const bool v1 = header->version == '\0';
    if (!v1 && header->version < '2') {
        parsed.error = "damaged (its version is unknown)";
        return parsed;
    }
    std::optional<Block> block;
    TzifZone zone;
    std::string footer;
    if (v1) {
        if (!countsAgree(*header, parsed.error) || !(block = readBlock(in, *header, 4, parsed.error))) return parsed;
    } else {
        // Version 2 and later repeat everything with 64-bit times, then the
        // footer; the 32-bit part is for old readers only.
        skipBlock(in, *header);
        // The second header belongs to the 64-bit block and its counts are the ones checked and
        // used.
        header = readHeader(in, parsed.error);
        if (!header) {
            parsed.error = "damaged (its 64-bit part is missing)";
            return parsed;
        }
        if (!countsAgree(*header, parsed.error)) return parsed;
        block = readBlock(in, *header, 8, parsed.error);
        if (!block) return parsed;
        const std::string_view rest = in.take(in.left());
        // The footer sits between a newline right after the block and the next newline; "\n\n"
        // gives an empty footer and no rule. Bytes after the closing newline are ignored.
        const std::size_t close = rest.size() > 1 ? rest.find('\n', 1) : std::string_view::npos;
        if (rest.empty() || rest[0] != '\n' || close == std::string_view::npos) {
            parsed.error = "damaged (its footer is missing)";
            return parsed;
        }
        footer = std::string(rest.substr(1, close - 1));
        zone.m_version = header->version <= '4' ? header->version - '0' : 4;
    }
    // Leap seconds come out before the times are stored, so m_times and the rule both count UTC
    // without them.
    if (!takeOutLeapSeconds(*block, parsed.error)) return parsed;
    for (const std::int64_t t : block->times) zone.m_times.push_back(sys_seconds{seconds{t}});
    zone.m_typeIndices = std::move(block->typeIndices);
    zone.m_types = std::move(block->types);
    if (!footer.empty()) {
        zone.m_rule = PosixTzRule::parse(footer);
        if (!zone.m_rule) {
            parsed.error = "damaged (the rule after its last transition, \"" + footer + "\", cannot be read)";
            return parsed;
        }
        // The rule carries on from the last transition, so it must agree with it.
        if (!zone.m_times.empty() && zone.m_rule->typeAt(zone.m_times.back()) != zone.typeOfTransition(zone.m_times.size() - 1)) {
            parsed.error = "damaged (the rule after its last transition, \"" + footer + "\", disagrees with it)";
            return parsed;
        }
    }
    zone.m_footer = std::move(footer);
    parsed.zone = std::move(zone);
    return parsed;
}

std::optional<sys_seconds> TzifZone::dataEnd() const {
    // Version 1 files have no footer, so their end says nothing about missing data.
    if (m_version < 2 || !m_footer.empty() || m_times.empty()) return std::nullopt;
    return m_times.back();
}

LocalTimeType TzifZone::typeAt(sys_seconds t) const {
    // countsAgree guarantees at least one type, so front() always exists.
    if (m_times.empty()) return m_rule ? m_rule->typeAt(t) : m_types.front();
    if (t < m_times.front()) return m_types.front();
    // At the last transition itself its own type answers; parse has checked that the rule agrees
    // there.
    if (t > m_times.back() && m_rule) return m_rule->typeAt(t);
    // The last transition at or before t: with times {100, 200}, t = 150 uses transition 0 and t =
    // 200 uses transition 1.
    const auto next = std::upper_bound(m_times.begin(), m_times.end(), t);
    return typeOfTransition(std::size_t(next - m_times.begin()) - 1);
}

std::vector<ZoneTransition> TzifZone::transitions(sys_seconds from, sys_seconds to) const {
    std::vector<ZoneTransition> result;
    const auto first = std::lower_bound(m_times.begin(), m_times.end(), from);
    for (auto it = first; it != m_times.end() && *it < to; ++it) {
        const std::size_t i = std::size_t(it - m_times.begin());
        // Before the first transition the first type is in force, as typeAt answers.
        const LocalTimeType& before = i == 0 ? m_types.front() : typeOfTransition(i - 1);
        const LocalTimeType& after = typeOfTransition(i);
        // Transitions that leave offset, DST flag and abbreviation unchanged are left out.
        if (before != after) result.push_back({*it, before, after});
    }
    if (m_rule) {
        // Starting one second past the last transition keeps the rule from repeating a change the
        // table already gave, and the rule's changes follow the table's in time.
        const sys_seconds ruleFrom = m_times.empty() ? from : std::max(from, m_times.back() + seconds{1});
        for (ZoneTransition& t : m_rule->transitions(ruleFrom, to)) result.push_back(std::move(t));
    }
    return result;
}

}  // namespace quorlane
