// Which Windows code page a settings file that is not UTF-8 was written in.
//
// Such a file is mostly ASCII, with a few city names in the code page: far
// too little text for a detector made for web pages (ICU's calls most such
// files Latin-1). What the names are is the witness: read in the right code
// page they are words of its languages, read in another mostly not.
//
// Each candidate reads the lines that hold a byte beyond ASCII; every word
// of them that holds a character beyond ASCII (each word once: a name stands
// in the list, the Display list and its section) is weighed by a model of
// each language written in the code page: the chance of each letter after
// the one before it (letters folded to one case), learnt from ICU's names of
// countries, languages, currencies, months ... in that language; a letter
// the model has not seen gets the chance its alphabet gives it (ICU's
// exemplar letters), a letter of the same script less, anything else far
// less, and a byte the code page has no character for least. Letter case
// counts too: a name starts with a capital, and a capital after a small
// letter is rare. A word's chance in a code page is the mean of its chances
// in the code page's languages; a file's is the product over its words.
// Weighed against each other these give each code page its probability.

#include "code_page_guess.h"

#include <unicode/uchar.h>
#include <unicode/ulocdata.h>
#include <unicode/uscript.h>
#include <unicode/uset.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "text_codec.h"

namespace quorlane {

namespace {

struct Letter {
    char32_t c;
    std::uint32_t count;
};
struct Context {
    char32_t c;
    std::uint32_t total;      // how often a letter followed it
    std::uint32_t followers;  // how many different letters did
};
struct Pair {
    char32_t before, c;
    std::uint32_t count;
};
struct LanguageCounts {
    const char* language;
    const Letter* letters;
    std::size_t letterCount;
    const Context* contexts;
    std::size_t contextCount;
    const Pair* pairs;
    std::size_t pairCount;
};

#include "code_page_model.inc"

// Bytes a code page has no character for read as escapes (see TextCodec), or
// as a private-use character (ICU's tables map a few so).
bool readsAsEscape(char32_t c) { return isByteEscape(c) || (c >= 0xE000 && c <= 0xF8FF); }

// The chances a letter the model has not seen gets: in the language's
// alphabet, in its script, anything else, a byte of no character.
constexpr double kAlphabetShare = 0.9, kScriptShare = 0.09, kOtherShare = 0.01;
constexpr double kScriptLetters = 5000, kOtherCharacters = 1e6;
constexpr double kLogNoCharacter = -30;

// How names are written: a capital first, small letters after it.
constexpr double kCapitalFirst = 0.8, kCapitalAfterSmall = 0.02, kCapitalAfterCapital = 0.4;

class LanguageModel {
public:
    explicit LanguageModel(const LanguageCounts& counts) : m_alphabet(uset_openEmpty()) {
        for (std::size_t i = 0; i < counts.letterCount; ++i) {
            m_letters.emplace(counts.letters[i].c, counts.letters[i].count);
            m_total += counts.letters[i].count;
        }
        for (std::size_t i = 0; i < counts.contextCount; ++i)
            m_contexts.emplace(counts.contexts[i].c, Counts{counts.contexts[i].total, counts.contexts[i].followers});
        for (std::size_t i = 0; i < counts.pairCount; ++i) m_pairs.emplace(key(counts.pairs[i].before, counts.pairs[i].c), counts.pairs[i].count);
        UErrorCode error = U_ZERO_ERROR;
        ULocaleData* data = ulocdata_open(counts.language, &error);
        USet* standard = ulocdata_getExemplarSet(data, nullptr, USET_CASE_INSENSITIVE, ULOCDATA_ES_STANDARD, &error);
        if (U_SUCCESS(error) && standard) {
            uset_addAll(m_alphabet, standard);
            uset_close(standard);
        }
        if (data) ulocdata_close(data);
        uset_closeOver(m_alphabet, USET_CASE_INSENSITIVE);
        uset_freeze(m_alphabet);
        m_alphabetSize = std::max(1, uset_size(m_alphabet));
        for (int32_t i = 0; i < uset_getItemCount(m_alphabet); ++i) {
            UChar32 first = 0, last = 0;
            UErrorCode itemError = U_ZERO_ERROR;
            if (uset_getItem(m_alphabet, i, &first, &last, nullptr, 0, &itemError) != 0) continue;
            for (UChar32 c = first; c <= last; ++c) {
                UErrorCode scriptError = U_ZERO_ERROR;
                const UScriptCode script = uscript_getScript(c, &scriptError);
                if (script > USCRIPT_INHERITED) m_scripts.insert(script);
            }
        }
    }
    ~LanguageModel() { uset_close(m_alphabet); }
    LanguageModel(const LanguageModel&) = delete;
    LanguageModel& operator=(const LanguageModel&) = delete;

    // The natural log of the chance of `word` (folded), ended.
    double logChance(const std::u32string& word) const {
        double sum = 0;
        char32_t before = 0;
        for (std::size_t i = 0; i <= word.size(); ++i) {
            const char32_t c = i < word.size() ? word[i] : 0;
            if (readsAsEscape(c)) {
                sum += kLogNoCharacter;
                before = c;
                continue;
            }
            sum += std::log(chance(before, c));
            before = c;
        }
        return sum;
    }

private:
    struct Counts {
        std::uint64_t total = 0;
        std::uint32_t followers = 0;
    };
    static std::uint64_t key(char32_t before, char32_t c) { return std::uint64_t(before) << 32 | c; }

    double base(char32_t c) const {
        if (c == 0 || uset_contains(m_alphabet, UChar32(c))) return kAlphabetShare / (m_alphabetSize + 1);
        UErrorCode error = U_ZERO_ERROR;
        const UScriptCode script = uscript_getScript(UChar32(c), &error);
        if (m_scripts.count(script)) return kScriptShare / kScriptLetters;
        return kOtherShare / kOtherCharacters;
    }
    // Witten-Bell: the letter's count, and its base chance for letters unseen.
    double single(char32_t c) const {
        const auto it = m_letters.find(c);
        const double count = it == m_letters.end() ? 0 : it->second;
        const double kinds = double(m_letters.size());
        return (count + kinds * base(c)) / (double(m_total) + kinds);
    }
    double chance(char32_t before, char32_t c) const {
        const auto context = m_contexts.find(before);
        if (context == m_contexts.end()) return single(c);
        const auto it = m_pairs.find(key(before, c));
        const double count = it == m_pairs.end() ? 0 : it->second;
        const double followers = context->second.followers;
        return (count + followers * single(c)) / (double(context->second.total) + followers);
    }

    std::unordered_map<char32_t, std::uint32_t> m_letters;
    std::uint64_t m_total = 0;
    std::unordered_map<std::uint64_t, std::uint32_t> m_pairs;
    std::unordered_map<char32_t, Counts> m_contexts;
    USet* m_alphabet;
    int m_alphabetSize = 1;
    std::unordered_set<int> m_scripts;
};

const LanguageModel* modelOf(const std::string& language) {
    static const auto models = [] {
        std::unordered_map<std::string, std::unique_ptr<LanguageModel>> all;
        for (const LanguageCounts& counts : kLanguageCounts)
            all.emplace(counts.language, std::make_unique<LanguageModel>(counts));
        return all;
    }();
    const auto it = models.find(language);
    return it == models.end() ? nullptr : it->second.get();
}

// The models of a candidate's languages (every language for UTF-8).
std::vector<const LanguageModel*> modelsOf(int codePage) {
    std::vector<const LanguageModel*> models;
    for (const CodePageLanguages& page : codePageLanguages()) {
        if (page.codePage != codePage && codePage != kUtf8CodePage) continue;
        for (const CodePageLanguages::Language& language : page.languages)
            if (const LanguageModel* model = modelOf(language.name)) models.push_back(model);
    }
    return models;
}

// The log of each of a code page's languages' share of its weight, in the order of modelsOf().
std::vector<double> logSharesOf(int codePage) {
    std::vector<double> shares;
    for (const CodePageLanguages& page : codePageLanguages()) {
        if (page.codePage != codePage) continue;
        double total = 0;
        for (const CodePageLanguages::Language& language : page.languages) total += language.weight;
        for (const CodePageLanguages::Language& language : page.languages)
            if (modelOf(language.name)) shares.push_back(std::log(language.weight / total));
    }
    return shares;
}

// The lines that hold a byte beyond ASCII, the only ones that tell code pages apart.
std::string nonAsciiLines(std::string_view bytes) {
    std::string lines;
    std::size_t begin = 0;
    while (begin < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", begin);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = bytes.substr(begin, end - begin);
        if (!isAscii(line)) {
            lines.append(line);
            lines += '\n';
        }
        begin = end + 1;
    }
    return lines;
}

// UTF-8 text, each byte that is no part of a character as U+10FE00 + byte.
std::string utf8Read(std::string_view bytes) {
    std::string text;
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const int32_t length = int32_t(bytes.size());
    for (int32_t i = 0; i < length;) {
        const int32_t begin = i;
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            i = begin + 1;
            c = UChar32(kByteEscapeBase + s[begin]);
        }
        char buffer[4];
        int32_t size = 0;
        U8_APPEND_UNSAFE(buffer, size, c);
        text.append(buffer, std::size_t(size));
    }
    return text;
}

// The log chance of a word's letter case: a capital first, small letters after.
double logCase(const std::u32string& word) {
    double sum = 0;
    enum { Start, Small, Capital } before = Start;
    for (char32_t c : word) {
        const bool upper = u_isUUppercase(UChar32(c)), lower = u_isULowercase(UChar32(c));
        if (!upper && !lower) {
            before = Start;
            continue;
        }
        const double capital = before == Start ? kCapitalFirst : before == Small ? kCapitalAfterSmall : kCapitalAfterCapital;
        sum += std::log(upper ? capital : 1 - capital);
        before = upper ? Capital : Small;
    }
    return sum;
}

std::u32string folded(const std::u32string& word) {
    std::u32string out;
    out.reserve(word.size());
    for (char32_t c : word) out += readsAsEscape(c) ? c : char32_t(u_foldCase(UChar32(c), U_FOLD_CASE_DEFAULT));
    return out;
}

// At most this many different words are weighed: far more than any file needs.
constexpr std::size_t kMostWords = 400;

// A word of a file is a name in a language of the file's code page, or (as
// often) a name of anywhere, spelt as there: this is the share of the first.
constexpr double kNative = 0.5;

// The log of the mean of exp(logs).
double logMean(const std::vector<double>& logs) {
    const double most = *std::max_element(logs.begin(), logs.end());
    double sum = 0;
    for (double l : logs) sum += std::exp(l - most);
    return most + std::log(sum / double(logs.size()));
}

// Each word's log chance in every language (in the order of modelsOf(kUtf8CodePage)),
// kept while one file is weighed: code pages often read a word alike.
using WordChances = std::unordered_map<std::u32string, std::vector<double>>;

// The log chance of the text's words in a candidate's languages (`native`, by
// their place among `all`, with the log of their shares), each word also
// standing a chance as a name of anywhere (`all` languages alike).
double logChance(const std::string& text, const std::vector<std::size_t>& native, const std::vector<double>& shares,
                 const std::vector<const LanguageModel*>& all, WordChances& chances) {
    if (native.empty()) return -1e300;
    std::unordered_set<std::u32string> seen;
    double sum = 0;
    for (const std::u32string& word : letterWords(text)) {
        if (std::all_of(word.begin(), word.end(), [](char32_t c) { return c < 0x80; })) continue;
        if (seen.size() >= kMostWords || !seen.insert(word).second) continue;
        const std::u32string fold = folded(word);
        auto [known, added] = chances.try_emplace(fold);
        std::vector<double>& allLogs = known->second;
        if (added)
            for (const LanguageModel* model : all) allLogs.push_back(model->logChance(fold));
        std::vector<double> weighedLogs;
        for (std::size_t i = 0; i < native.size(); ++i) weighedLogs.push_back(allLogs[native[i]] + shares[i]);
        const double here = logMean(weighedLogs) + std::log(double(weighedLogs.size())) + std::log(kNative);
        const double anywhere = logMean(allLogs) + std::log(1 - kNative);
        const double most = std::max(here, anywhere);
        sum += most + std::log(std::exp(here - most) + std::exp(anywhere - most)) + logCase(word);
    }
    return sum;
}

bool letterWordsHoldEscape(const std::string& text) {
    for (const std::u32string& word : letterWords(text))
        if (std::any_of(word.begin(), word.end(), readsAsEscape)) return true;
    return false;
}

}  // namespace

bool CodePageGuess::textSure() const {
    return std::all_of(candidates.begin(), candidates.end(), [](const Candidate& c) { return c.sameText; });
}

CodePageGuess guessCodePage(std::string_view bytes, double doubt) {
    const std::string sample = nonAsciiLines(bytes);
    struct Weighed {
        int codePage;
        double logChance;
        std::string text;
    };
    std::vector<Weighed> weighed;
    const std::vector<const LanguageModel*> everyModel = modelsOf(kUtf8CodePage);
    const auto placesOf = [&](int codePage) {
        std::vector<std::size_t> places;
        for (const LanguageModel* model : modelsOf(codePage))
            places.push_back(std::size_t(std::find(everyModel.begin(), everyModel.end(), model) - everyModel.begin()));
        return places;
    };
    WordChances chances;
    for (const CodePageLanguages& page : codePageLanguages()) {
        const auto codec = TextCodec::forCodePage(page.codePage);
        if (!codec) continue;
        std::string text = codec->decode(sample);
        const double chance = logChance(text, placesOf(page.codePage), logSharesOf(page.codePage), everyModel, chances);
        weighed.push_back({page.codePage, chance, std::move(text)});
    }
    // UTF-8 with a few bytes that are not (a Latin-1 letter typed into a comment, say).
    std::string text = utf8Read(sample);
    const std::vector<double> alike(everyModel.size(), -std::log(double(everyModel.size())));
    const double chance = logChance(text, placesOf(kUtf8CodePage), alike, everyModel, chances);
    weighed.push_back({kUtf8CodePage, chance, std::move(text)});

    // Likeliest first; on a tie, the earlier in the list.
    std::stable_sort(weighed.begin(), weighed.end(),
                     [](const Weighed& a, const Weighed& b) { return a.logChance > b.logChance; });
    CodePageGuess guess;
    const Weighed& best = weighed.front();
    // No text beyond ASCII at all: 1252, as sure as any (no name can be read wrong).
    if (sample.empty()) {
        guess.candidates.push_back({1252, 1.0, true});
        return guess;
    }
    double total = 0;
    for (const Weighed& w : weighed) total += std::exp(w.logChance - best.logChance);
    const double ruledOut = std::log(doubt);
    // Bytes the likeliest has no character for are no text of it either
    // (binary bytes, say): it is not sure then, whatever the odds.
    const bool holdsNoCharacter = letterWordsHoldEscape(best.text);
    for (const Weighed& w : weighed) {
        if (best.logChance - w.logChance > ruledOut && !(holdsNoCharacter && guess.candidates.size() == 1)) break;
        guess.candidates.push_back({w.codePage, std::exp(w.logChance - best.logChance) / total, w.text == best.text});
    }
    return guess;
}

}  // namespace quorlane
