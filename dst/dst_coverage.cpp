/*
 * Checks a city's stored DST year entries over the kDstYears years Send transmits from startYear
 * and turns the findings into messages. missingDstYears, impossibleDstYears and misreadDstYears
 * return nothing for a city not applying DST, and otherwise scan the years in order, judging
 * entries with emptyDstPeriod, entryIsDateOf and marksOverNewYear. missingDstOf gathers missing
 * years over a list of names. The text functions word the results, sharing formatYearList for the
 * year ranges.
 */
#include "dst_coverage.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "city_list.h"
#include "city_record.h"
#include "clock_preview.h"
#include "dst_table.h"
#include "name_case.h"
#include "profile.h"

namespace quorlane {

std::vector<int> missingDstYears(const Profile& profile, std::string_view name, int startYear) {
    std::vector<int> years;
    if (!cityAppliesDst(profile, name)) return years;
    const bool followsZone = !readCityZone(profile, name).empty();
    for (int year = startYear; year < startYear + kDstYears; ++year) {
        // One lookup: a missing or empty entry reads as empty.
        const std::string entry = profile.GetProfileString(name, yearKey(year));
        // A zone city's equal start and end is that zone's year without DST, so only a city with
        // no zone counts it as missing.
        if (entry.empty() || (!followsZone && emptyDstPeriod(entry))) years.push_back(year);
    }
    return years;
}

bool emptyDstPeriod(std::string_view entry) {
    const YearEntry e = YearEntry::parse(entry);
    const int start[] = {e.startMonth, e.startDay, e.startHour, e.startMinute};
    const int end[] = {e.endMonth, e.endDay, e.endHour, e.endMinute};
    // Fields of two digits each compare as their text does; a negative one
    // ("-5" is three characters written) shifts the text, so that rare entry
    // is compared as written.
    const auto twoDigits = [](int v) { return v >= 0 && v <= 99; };
    // When all fields are 0-99, field-by-field equality matches text equality: 03 28 02 00 against
    // 03 28 02 00 is empty.
    if (std::all_of(std::begin(start), std::end(start), twoDigits) && std::all_of(std::begin(end), std::end(end), twoDigits))
        return std::equal(std::begin(start), std::end(start), std::begin(end));
    const std::string text = e.format();
    // Compares characters 0-7, the start, with characters 8-15, the end, of the reformatted entry.
    return text.compare(0, 8, text, 8, 8) == 0;
}

namespace {

bool isDateTimeOf(int year, int month, int day, int hour, int minute) {
    // A negative month or day becomes 0, which ok() rejects. Example: 29 February passes for 2028
    // and fails for 2027.
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month(unsigned(std::max(month, 0))),
                                           std::chrono::day(unsigned(std::max(day, 0)))};
    return date.ok() && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}

}  // namespace

bool entryIsDateOf(std::string_view entry, int year) {
    const YearEntry e = YearEntry::parse(entry);
    return isDateTimeOf(year, e.startMonth, e.startDay, e.startHour, e.startMinute) &&
           isDateTimeOf(year, e.endMonth, e.endDay, e.endHour, e.endMinute);
}

std::vector<int> impossibleDstYears(const Profile& profile, std::string_view name, int startYear) {
    std::vector<int> years;
    if (!cityAppliesDst(profile, name)) return years;
    for (int year = startYear; year < startYear + kDstYears; ++year) {
        // Only years that have an entry are judged; absent years are reported by missingDstYears.
        if (hasYearEntry(profile, name, year) && !entryIsDateOf(readYearEntry(profile, name, year), year))
            years.push_back(year);
    }
    return years;
}

std::string impossibleDstText(std::string_view city, const std::vector<std::pair<int, std::string>>& entries) {
    std::string list;
    for (const auto& [year, entry] : entries) {
        if (!list.empty()) list += ", ";
        list += std::to_string(year) + " (" + entry + ")";
    }
    const bool one = entries.size() == 1;
    // The singular wording is used only for exactly one entry.
    return std::string(city) + ": the DST dates stored for " + list + (one ? " are no date of that year" : " are no dates of those years") +
           "; the clock is sent them as they stand. Set them again by double-clicking the year in the DST table.";
}

std::vector<int> misreadDstYears(const Profile& profile, std::string_view name, int startYear) {
    std::vector<int> years;
    if (!cityAppliesDst(profile, name)) return years;
    // As with Send, startYear's entry sets the mark for all ten years.
    const bool overNewYear = marksOverNewYear(readYearEntry(profile, name, startYear));
    // The loop starts after startYear because that year's entry defines the mark and cannot
    // disagree with itself.
    for (int year = startYear + 1; year < startYear + kDstYears; ++year) {
        if (!hasYearEntry(profile, name, year)) continue;
        // The entry is reformatted so its mark is read from the same text that insideDstPeriod's
        // two-argument form uses.
        const std::string entry = YearEntry::parse(readYearEntry(profile, name, year)).format();
        if (emptyDstPeriod(entry)) continue;
        if (marksOverNewYear(entry) != overNewYear) years.push_back(year);
    }
    return years;
}

std::string misreadDstText(std::string_view city, const std::vector<int>& years, bool overNewYear, int startYear) {
    const bool one = years.size() == 1;
    // The misread years run the opposite way from the mark: when the mark says over the new year,
    // theirs lie within the year.
    const std::string theirs = one ? "its daylight-saving period " : "their daylight-saving periods ";
    const std::string way = overNewYear ? (one ? "lies within the year" : "lie within the year")
                                        : (one ? "runs over the turn of the year" : "run over the turn of the year");
    return std::string(city) + ": the clock will show a wrong time in " + formatYearList(years) + ": " + theirs + way +
           ", but it reads all ten years as it reads " + std::to_string(startYear) + "'s, whose period " +
           (overNewYear ? "runs over the turn of the year." : "lies within the year.");
}

std::string formatYearList(const std::vector<int>& years) {
    std::string text;
    // Joins ascending neighbours into runs: 2027, 2031, 2032, 2033 gives "2027, 2031 to 2033". An
    // empty list gives an empty string.
    for (std::size_t i = 0; i < years.size();) {
        std::size_t j = i;
        while (j + 1 < years.size() && years[j + 1] == years[j] + 1) ++j;
        if (!text.empty()) text += ", ";
        text += std::to_string(years[i]);
        if (j > i) text += " to " + std::to_string(years[j]);
        i = j + 1;
    }
    return text;
}

std::vector<MissingDst> missingDstOf(const Profile& profile, const std::vector<std::string>& names, int startYear) {
    std::vector<MissingDst> out;
    // The set is case-insensitive, and the first spelling met is the one reported.
    std::unordered_set<std::string, NoCaseHash, NoCaseEqual> seen;
    for (const std::string& name : names) {
        // The Display list may name a city twice (in any letter case); it is told once.
        if (!seen.insert(name).second) continue;
        std::vector<int> years = missingDstYears(profile, name, startYear);
        if (!years.empty()) out.push_back({name, std::move(years)});
    }
    return out;
}

std::string missingDstText(const MissingDst& missing) {
    const bool one = missing.years.size() == 1;
    return missing.city + " applies DST but has no dates for " + formatYearList(missing.years) +
           ": the clock is sent no DST period for " + (one ? "that year." : "those years.");
}

}  // namespace quorlane
