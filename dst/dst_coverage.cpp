#include "dst_coverage.h"

#include <algorithm>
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
    for (int year = startYear; year < startYear + kSendYears; ++year) {
        if (!hasYearEntry(profile, name, year)) years.push_back(year);
    }
    return years;
}

std::vector<int> misreadDstYears(const Profile& profile, std::string_view name, int startYear) {
    std::vector<int> years;
    if (!cityAppliesDst(profile, name)) return years;
    const bool overNewYear = marksOverNewYear(readYearEntry(profile, name, startYear));
    for (int year = startYear + 1; year < startYear + kSendYears; ++year) {
        if (!hasYearEntry(profile, name, year)) continue;
        const std::string entry = YearEntry::parse(readYearEntry(profile, name, year)).format();
        if (entry.substr(0, 8) == entry.substr(8, 8)) continue;
        if (marksOverNewYear(entry) != overNewYear) years.push_back(year);
    }
    return years;
}

std::string misreadDstText(std::string_view city, const std::vector<int>& years, bool overNewYear, int startYear) {
    const bool one = years.size() == 1;
    const std::string theirs = one ? "its daylight-saving period " : "their daylight-saving periods ";
    const std::string way = overNewYear ? (one ? "lies within the year" : "lie within the year")
                                        : (one ? "runs over the turn of the year" : "run over the turn of the year");
    return std::string(city) + ": the clock will show a wrong time in " + formatYearList(years) + ": " + theirs + way +
           ", but it reads all ten years as it reads " + std::to_string(startYear) + "'s, whose period " +
           (overNewYear ? "runs over the turn of the year." : "lies within the year.");
}

std::string formatYearList(const std::vector<int>& years) {
    std::string text;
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
