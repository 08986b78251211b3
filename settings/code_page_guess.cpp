// Which Windows code page a settings file that is not UTF-8 was written in.
//
// Such a file is mostly ASCII, with a few city names in the code page, far too
// little text for statistical charset detection (ICU's detector calls every
// such file Latin-1). What the names are is a better witness: decoded in the
// right code page they are words of the languages that code page serves.
// Each candidate decodes the lines holding non-ASCII bytes; every word scores
// the share of its non-ASCII characters found in the letters ICU lists for one
// of those languages (its exemplar characters); the best mean wins, earlier in
// the list on a tie, if it explains at least three in four characters. Bytes a
// code page cannot decode count against it.

#include <unicode/uchar.h>
#include <unicode/ulocdata.h>
#include <unicode/uset.h>
#include <unicode/utf8.h>

#include <array>
#include <memory>
#include <vector>

#include "text_codec.h"

namespace quorlane {

namespace {

struct Candidate {
    int codePage;
    std::vector<const char*> languages;
};

// In order of preference when two explain the bytes equally well.
const std::array<Candidate, 7>& candidates() {
    static const std::array<Candidate, 7> list = {{
        {1252, {"en", "de", "fr", "es", "pt", "it", "nl", "sv", "da", "nb", "fi", "is", "ca", "ga", "gl", "eu"}},
        {1250, {"cs", "sk", "pl", "hu", "sl", "hr", "ro", "sq", "bs"}},
        {1251, {"ru", "uk", "be", "bg", "sr", "mk"}},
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
    }
    ~Letters() { uset_close(set); }
    Letters(const Letters&) = delete;
    Letters& operator=(const Letters&) = delete;
    USet* set;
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

// Words are runs of non-ASCII characters and ASCII letters; only the non-ASCII ones are judged.
std::vector<std::vector<UChar32>> words(const std::string& text) {
    std::vector<std::vector<UChar32>> result(1);
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = int32_t(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        const bool asciiLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (c >= 0x80 || c < 0) {
            result.back().push_back(c);
        } else if (!asciiLetter && !result.back().empty()) {
            result.emplace_back();
        }
    }
    if (result.back().empty()) result.pop_back();
    return result;
}

// The mean, over words, of the best share of a word's characters that one language writes.
double plausibility(const std::vector<std::vector<UChar32>>& decodedWords, std::size_t candidate) {
    double total = 0;
    std::size_t characters = 0;
    for (const auto& word : decodedWords) {
        std::size_t best = 0;
        for (const auto& letters : lettersOf(candidate)) {
            std::size_t known = 0;
            for (UChar32 c : word) known += c >= 0 && uset_contains(letters->set, c) ? 1 : 0;
            best = std::max(best, known);
        }
        total += double(best);
        characters += word.size();
    }
    return characters == 0 ? 0.0 : total / double(characters);
}

}  // namespace

int detectCodePage(std::string_view bytes) {
    const std::string sample = nonAsciiLines(bytes);
    int best = 1252;
    // Below this nothing fits (binary bytes, say), and the file is read as 1252.
    double bestScore = 0.75;
    for (std::size_t i = 0; i < candidates().size(); ++i) {
        const auto codec = TextCodec::forCodePage(candidates()[i].codePage);
        if (!codec) continue;
        const double score = plausibility(words(codec->decode(sample)), i);
        if (score > bestScore + 1e-9) {
            bestScore = score;
            best = candidates()[i].codePage;
        }
    }
    return best;
}

}  // namespace quorlane
