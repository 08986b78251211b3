#pragma once
// Which Windows code page a settings file that is not UTF-8 was written in.

#include <string>
#include <string_view>
#include <vector>

namespace quorlane {

// A Windows ANSI code page and the languages written in it (ICU locale names).
struct CodePageLanguages {
    int codePage;
    std::vector<std::string> languages;
};
// Every Windows ANSI code page this program reads, with its languages.
const std::vector<CodePageLanguages>& codePageLanguages();

}  // namespace quorlane
