#pragma once
// Which Windows code page a settings file that is not UTF-8 was written in,
// and how sure that is.
//
// Every line holding a byte beyond ASCII is read in each code page (and as
// UTF-8, for a file that is UTF-8 but for a few bytes); the words it gives
// are weighed by a model of the letters, and pairs of letters, of the
// languages written in that code page (trained on ICU's names of countries,
// languages, currencies, months ... in each language: code_page_model.inc).
// How likely the words are in each code page, set against the others, says
// which it is, and how sure that is: a code page whose words are less than
// kDoubt times less likely than the best one's stays a candidate.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorlane {

// A Windows ANSI code page and the languages written in it (ICU locale
// names), each with its weight among them.
struct CodePageLanguages {
    struct Language {
        std::string name;
        double weight;
    };
    int codePage;
    std::vector<Language> languages;
};
// Every Windows ANSI code page this program reads, with its languages.
const std::vector<CodePageLanguages>& codePageLanguages();

// The words the model weighs in UTF-8 `text`: runs of characters beyond
// ASCII (blanks aside) and ASCII letters.
std::vector<std::u32string> letterWords(std::string_view text);

// A code page whose words are this many times less likely than the best
// one's is ruled out; one within it stays a candidate.
inline constexpr double kDoubt = 1e6;

struct CodePageGuess {
    struct Candidate {
        int codePage;        // 65001: UTF-8, with bytes that are not
        double probability;  // against the other candidates
        bool sameText;       // the lines beyond ASCII read as the likeliest candidate reads them
    };
    // The candidates, likeliest first (never empty).
    std::vector<Candidate> candidates;

    int codePage() const { return candidates.front().codePage; }
    // Only one code page fits.
    bool sure() const { return candidates.size() == 1; }
    // Every candidate reads the names alike (though a new name may differ).
    bool textSure() const;
};

// The code page `bytes` (a whole settings file) are in: 1252 when they hold
// nothing beyond ASCII.
// `doubt` replaces kDoubt (to measure how the choice of it tells).
CodePageGuess guessCodePage(std::string_view bytes, double doubt = kDoubt);

}  // namespace quorlane
