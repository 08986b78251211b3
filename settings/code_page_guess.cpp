// Which Windows code page a settings file that is not UTF-8 was written in.
//
// Such a file is mostly ASCII, with a few city names in the code page, far too
// little text for statistical charset detection (ICU's detector calls every
// such file Latin-1). What the names are is a better witness: decoded in the
// right code page they are words of the languages that code page serves.
// Each candidate decodes the lines holding non-ASCII bytes; every word scores
// the share of its non-ASCII characters found in the letters ICU lists for one
// of those languages (its exemplar characters); the best mean wins if it
// explains at least three in four characters. Bytes a code page cannot decode
// count against it.
//
// A capital letter after a small one counts as not explained: names are
// written Capitalised or in capitals.
//
// Words of one language can often be read as words of another too (Latvian
// "Rīga" is "Rîga" in 1252, and French writes î). Such a tie goes to the code
// page with one language that explains more of the letters of all the words;
// then to the one whose language has fewer letters beyond ASCII, so that the
// ones found are the likelier (a few of Latvian's eleven turning up is likelier
// than the same few of French's sixteen); then to the earlier in the list.

#include <unicode/uchar.h>
#include <unicode/ulocdata.h>
#include <unicode/uset.h>
#include <unicode/utf8.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "code_page_guess.h"
#include "text_codec.h"

namespace quorlane {

namespace {

struct Candidate {
    int codePage;
    std::vector<const char*> languages;
};

// Every Windows ANSI code page, in order of preference when all else is equal.
const std::array<Candidate, 14>& candidates() {
    static const std::array<Candidate, 14> list = {{
        {1252, {"en", "de", "fr", "es", "pt", "it", "nl", "sv", "da", "nb", "fi", "is", "ca", "ga", "gl", "eu"}},
        {1250, {"cs", "sk", "pl", "hu", "sl", "hr", "ro", "sq", "bs"}},
        {1251, {"ru", "uk", "be", "bg", "sr", "mk"}},
        {1253, {"el"}},
        {1254, {"tr"}},
        {1257, {"lt", "lv", "et"}},
        {1258, {"vi"}},
        {1255, {"he"}},
        {1256, {"ar", "fa", "ur"}},
        {874, {"th"}},
        {932, {"ja"}},
        {936, {"zh"}},
        {950, {"zh_Hant"}},
        {949, {"ko"}},
    }};
    return list;
}

// The letters of one language, in either case (its standard exemplars: the
// auxiliary ones hold the foreign letters of loanwords, which would let French
// explain any Latin-looking mess).
struct Letters {
    explicit Letters(const char* language) : set(uset_openEmpty()) {
        UErrorCode error = U_ZERO_ERROR;
        ULocaleData* data = ulocdata_open(language, &error);
        USet* part = ulocdata_getExemplarSet(data, nullptr, USET_CASE_INSENSITIVE, ULOCDATA_ES_STANDARD, &error);
        if (U_SUCCESS(error) && part) {
            uset_addAll(set, part);
            uset_close(part);
        }
        if (data) ulocdata_close(data);
        uset_closeOver(set, USET_CASE_INSENSITIVE);
        uset_freeze(set);
        for (int32_t i = 0; i < uset_getItemCount(set); ++i) {
            UChar32 first = 0, last = 0;
            UErrorCode itemError = U_ZERO_ERROR;
            if (uset_getItem(set, i, &first, &last, nullptr, 0, &itemError) == 0)
                for (UChar32 c = std::max<UChar32>(first, 0x80); c <= last; ++c) ++beyondAscii;
        }
    }
    ~Letters() { uset_close(set); }
    Letters(const Letters&) = delete;
    Letters& operator=(const Letters&) = delete;
    USet* set;
    int beyondAscii = 0;  // its letters beyond ASCII, in either case
};

const std::vector<std::unique_ptr<Letters>>& lettersOf(std::size_t candidate) {
    static const auto all = [] {
        std::vector<std::vector<std::unique_ptr<Letters>>> sets;
        for (const Candidate& c : candidates()) {
            auto& languages = sets.emplace_back();
            for (const char* language : c.languages) languages.push_back(std::make_unique<Letters>(language));
        }
        return sets;
    }();
    return all[candidate];
}

// The lines that hold a non-ASCII byte, the only ones that tell code pages apart.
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

bool beyondAscii(UChar32 c) { return c >= 0x80 || c < 0; }

// Words are runs of non-ASCII characters and ASCII letters; only words that
// hold a non-ASCII character tell code pages apart. All in one array, each
// word ending where `ends` says (a sample may hold thousands).
struct Words {
    std::vector<UChar32> chars;
    std::vector<std::size_t> ends;
};

Words words(const std::string& text) {
    Words result;
    result.chars.reserve(text.size());
    std::size_t begin = 0;
    bool telling = false;
    const auto endWord = [&] {
        if (telling && result.chars.size() > begin) {
            result.ends.push_back(result.chars.size());
            begin = result.chars.size();
        } else {
            result.chars.resize(begin);
        }
        telling = false;
    };
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = int32_t(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        const bool asciiLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (c >= 0x80 && u_getCombiningClass(c) != 0 && result.chars.size() > begin) continue;  // part of the letter before
        if (beyondAscii(c) || asciiLetter) {
            result.chars.push_back(c);
            telling = telling || beyondAscii(c);
        } else {
            endWord();
        }
    }
    endWord();
    return result;
}

bool knows(const Letters& letters, UChar32 c) { return c >= 0 && uset_contains(letters.set, c); }

struct Judgement {
    double plausibility = 0;  // the mean, over words, of the best share of their non-ASCII characters one language writes
    std::size_t explained = 0;  // the most letters of all the words that one language writes
    double likelihood = -1e300;  // of that language's letters beyond ASCII, drawn alike, giving these
};

Judgement judge(const Words& decodedWords, std::size_t candidate) {
    Judgement j;
    const auto& languages = lettersOf(candidate);
    double total = 0;
    std::size_t characters = 0;
    std::vector<std::size_t> explained(languages.size(), 0);
    std::vector<double> likelihood(languages.size(), 0.0);
    std::size_t begin = 0;
    for (const std::size_t end : decodedWords.ends) {
        const UChar32* word = decodedWords.chars.data() + begin;
        const std::size_t size = end - begin;
        begin = end;
        std::size_t best = 0, beyond = 0;
        for (std::size_t k = 0; k < size; ++k) beyond += beyondAscii(word[k]) ? 1 : 0;
        for (std::size_t l = 0; l < languages.size(); ++l) {
            const Letters& letters = *languages[l];
            std::size_t known = 0;
            bool afterLower = false;
            for (std::size_t k = 0; k < size; ++k) {
                const UChar32 c = word[k];
                // A capital after a small letter is no way to write a name
                // (Greek "ή" read as Cyrillic "Ю" in "БиЮнб").
                const bool misplaced = afterLower && c >= 0 && u_isUUppercase(c);
                afterLower = c >= 0 && u_isULowercase(c);
                const bool written = !misplaced && knows(letters, c);
                explained[l] += written ? 1 : 0;
                if (!beyondAscii(c)) continue;
                known += written ? 1 : 0;
                likelihood[l] += written && letters.beyondAscii > 0 ? -std::log(double(letters.beyondAscii)) : -20.0;
            }
            best = std::max(best, known);
        }
        total += double(best);
        characters += beyond;
    }
    j.plausibility = characters == 0 ? 0.0 : total / double(characters);
    for (std::size_t l = 0; l < languages.size(); ++l) {
        if (explained[l] > j.explained || (explained[l] == j.explained && likelihood[l] > j.likelihood)) {
            j.explained = explained[l];
            j.likelihood = likelihood[l];
        }
    }
    return j;
}

// Whether `a` explains the words better than `b`.
bool better(const Judgement& a, const Judgement& b) {
    constexpr double kSame = 1e-9;
    if (std::abs(a.plausibility - b.plausibility) > kSame) return a.plausibility > b.plausibility;
    if (a.explained != b.explained) return a.explained > b.explained;
    return a.likelihood > b.likelihood + kSame;
}

}  // namespace

const std::vector<CodePageLanguages>& codePageLanguages() {
    static const std::vector<CodePageLanguages> list = [] {
        std::vector<CodePageLanguages> pages;
        for (const Candidate& c : candidates()) pages.push_back({c.codePage, {c.languages.begin(), c.languages.end()}});
        return pages;
    }();
    return list;
}

int detectCodePage(std::string_view bytes) {
    const std::string sample = nonAsciiLines(bytes);
    if (sample.empty()) return 1252;
    int best = 1252;
    // Below this nothing fits (binary bytes, say), and the file is read as 1252.
    constexpr double kLeast = 0.75;
    std::optional<Judgement> bestJudgement;
    for (std::size_t i = 0; i < candidates().size(); ++i) {
        const auto codec = TextCodec::forCodePage(candidates()[i].codePage);
        if (!codec) continue;
        const Judgement j = judge(words(codec->decode(sample)), i);
        if (j.plausibility < kLeast - 1e-9) continue;
        if (!bestJudgement || better(j, *bestJudgement)) {
            bestJudgement = j;
            best = candidates()[i].codePage;
        }
    }
    return best;
}

}  // namespace quorlane
