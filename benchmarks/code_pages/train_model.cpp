// Makes the letter model the code page detection weighs names with
// (settings/code_page_model.inc): for every language of every Windows code
// page, how often each letter and each pair of letters occurs in its words.
//
// The words are ICU's own names in that language for countries, languages,
// scripts, currencies, months and weekdays, and the messages of the programs
// every Debian machine has, in that language (the translations in the
// message catalogues listed in kCatalogues). No place name of the
// benchmark's corpus trains it: a word found in the corpus (in any language)
// is left out, so the benchmark measures names the model has never seen.
// Pairs seen once are left out of the table (as if never seen); the counts of
// what follows each letter still hold them.
//
//   train_model CORPUS.tsv [LOCALE-FOLDER] > settings/code_page_model.inc

#include <unicode/uchar.h>
#include <unicode/ucurr.h>
#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "code_page_guess.h"
#include "message_catalogue.h"

namespace {

using Word = std::u32string;

// Message catalogues of Debian's base system and common libraries.
constexpr const char* kCatalogues[] = {"coreutils", "findutils", "grep", "diffutils", "sed", "tar", "bash",
                                       "dpkg", "apt", "libc", "gettext-runtime", "glib20", "gtk30", "Linux-PAM"};

std::u16string units(const std::string& text) {
    std::u16string out(text.size() + 1, u'\0');
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &length, text.data(), int32_t(text.size()),
                  &error);
    out.resize(U_SUCCESS(error) ? std::size_t(length) : 0);
    return out;
}

// The words of `text` as the detection sees them (quorlane::letterWords), case folded.
std::vector<Word> words(const std::u16string& text) {
    std::vector<Word> result;
    std::string utf8(text.size() * 3 + 1, '\0');
    int32_t written = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strToUTF8(utf8.data(), int32_t(utf8.size()), &written, reinterpret_cast<const UChar*>(text.data()),
                int32_t(text.size()), &error);
    utf8.resize(U_SUCCESS(error) ? std::size_t(written) : 0);
    for (const std::u32string& word : quorlane::letterWords(utf8)) {
        Word folded;
        for (char32_t c : word) folded += char32_t(u_foldCase(UChar32(c), U_FOLD_CASE_DEFAULT));
        result.push_back(std::move(folded));
    }
    return result;
}

std::string fromUnits(const UChar* text, int32_t length) {
    std::string out(std::size_t(length) * 3 + 1, '\0');
    int32_t written = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strToUTF8(out.data(), int32_t(out.size()), &written, text, length, &error);
    out.resize(U_SUCCESS(error) ? std::size_t(written) : 0);
    return out;
}

// ICU's names in `language`; a name ICU does not have comes back as its code and is left out.
std::vector<std::u16string> icuNames(const std::string& language) {
    std::vector<std::u16string> names;
    UChar buffer[512];
    const auto add = [&](int32_t length, UErrorCode error, const std::string& code) {
        if (U_FAILURE(error) || error == U_USING_DEFAULT_WARNING || length <= 0) return;
        const std::u16string name(reinterpret_cast<const char16_t*>(buffer), std::size_t(length));
        if (fromUnits(buffer, length) != code) names.push_back(name);
    };
    for (const char* const* country = uloc_getISOCountries(); *country; ++country) {
        UErrorCode error = U_ZERO_ERROR;
        const std::string locale = std::string("_") + *country;
        add(uloc_getDisplayCountry(locale.c_str(), language.c_str(), buffer, 512, &error), error, *country);
    }
    for (const char* const* code = uloc_getISOLanguages(); *code; ++code) {
        UErrorCode error = U_ZERO_ERROR;
        add(uloc_getDisplayLanguage(*code, language.c_str(), buffer, 512, &error), error, *code);
    }
    for (int script = 0; script < USCRIPT_CODE_LIMIT; ++script) {
        const char* code = uscript_getShortName(UScriptCode(script));
        if (!code) continue;
        UErrorCode error = U_ZERO_ERROR;
        const std::string locale = std::string("und_") + code;
        add(uloc_getDisplayScript(locale.c_str(), language.c_str(), buffer, 512, &error), error, code);
    }
    UErrorCode error = U_ZERO_ERROR;
    UEnumeration* currencies = ucurr_openISOCurrencies(UCURR_ALL, &error);
    while (const char* code = uenum_next(currencies, nullptr, &error)) {
        const std::u16string iso = units(code);
        UBool isChoice = false;
        int32_t length = 0;
        UErrorCode nameError = U_ZERO_ERROR;
        const UChar* name = ucurr_getName(reinterpret_cast<const UChar*>(iso.c_str()), language.c_str(),
                                          UCURR_LONG_NAME, &isChoice, &length, &nameError);
        if (U_SUCCESS(nameError) && nameError != U_USING_DEFAULT_WARNING && name && fromUnits(name, length) != code)
            names.emplace_back(reinterpret_cast<const char16_t*>(name), std::size_t(length));
    }
    uenum_close(currencies);
    error = U_ZERO_ERROR;
    UDateFormat* format = udat_open(UDAT_DEFAULT, UDAT_DEFAULT, language.c_str(), nullptr, 0, nullptr, 0, &error);
    if (U_SUCCESS(error)) {
        for (UDateFormatSymbolType type : {UDAT_MONTHS, UDAT_STANDALONE_MONTHS, UDAT_WEEKDAYS, UDAT_STANDALONE_WEEKDAYS}) {
            for (int32_t i = 0; i < udat_countSymbols(format, type); ++i) {
                UErrorCode symbolError = U_ZERO_ERROR;
                const int32_t length = udat_getSymbols(format, type, i, buffer, 512, &symbolError);
                if (U_SUCCESS(symbolError) && length > 0)
                    names.emplace_back(reinterpret_cast<const char16_t*>(buffer), std::size_t(length));
            }
        }
        udat_close(format);
    }
    return names;
}

std::u16string nfc(const std::u16string& text) {
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* form = unorm2_getNFCInstance(&error);
    std::u16string out(text.size() * 3 + 4, u'\0');
    const int32_t length = unorm2_normalize(form, reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()),
                                            reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &error);
    if (U_FAILURE(error)) return text;
    out.resize(std::size_t(length));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: train_model CORPUS.tsv [LOCALE-FOLDER] > code_page_model.inc\n";
        return 2;
    }
    const std::string localeFolder = argc > 2 ? argv[2] : "/usr/share/locale";
    // Every word of the corpus, left out of the training.
    std::set<Word> corpusWords;
    std::ifstream corpus(argv[1]);
    std::string line;
    while (std::getline(corpus, line)) {
        const std::size_t name = line.rfind('\t');
        for (Word& w : words(nfc(units(line.substr(name + 1))))) corpusWords.insert(std::move(w));
    }
    if (corpusWords.empty()) {
        std::cerr << "train_model: no names in " << argv[1] << "\n";
        return 1;
    }

    std::printf("// Generated by benchmarks/code_pages/train_model from ICU %s: how often each\n", U_ICU_VERSION);
    std::printf("// letter (and word end, 0) and each pair of them occurs in the words of ICU's\n");
    std::printf("// names of countries, languages, scripts, currencies, months and weekdays in\n");
    std::printf("// each language (case folded), and in the messages of Debian's");
    for (const char* catalogue : kCatalogues) std::printf(" %s", catalogue);
    std::printf(".\n// Pairs seen once are left out; each letter's context says how often\n");
    std::printf("// anything followed it, and how many different letters did. Do not edit.\n\n");
    std::set<std::string> done;
    std::vector<std::string> emitted;
    for (const quorlane::CodePageLanguages& page : quorlane::codePageLanguages()) {
        for (const auto& [language, weight] : page.languages) {
            if (!done.insert(language).second) continue;
            std::map<char32_t, unsigned> unigrams;
            std::map<std::pair<char32_t, char32_t>, unsigned> bigrams;
            std::set<Word> seen;
            unsigned left = 0;
            std::vector<std::u16string> texts = icuNames(language);
            int catalogues = 0;
            for (const char* catalogue : kCatalogues) {
                const std::string path = localeFolder + "/" + quorlane::code_pages::gettextLanguage(language) +
                                         "/LC_MESSAGES/" + catalogue + ".mo";
                const auto messages = quorlane::code_pages::translations(path);
                catalogues += messages.empty() ? 0 : 1;
                for (const auto& [original, translated] : messages)
                    if (!original.empty()) texts.push_back(units(translated));
            }
            for (const std::u16string& name : texts) {
                for (const Word& word : words(nfc(name))) {
                    if (corpusWords.count(word)) {
                        ++left;
                        continue;
                    }
                    char32_t before = 0;
                    for (char32_t c : word) {
                        ++unigrams[c];
                        ++bigrams[{before, c}];
                        before = c;
                    }
                    ++unigrams[0];
                    ++bigrams[{before, 0}];
                }
            }
            std::map<char32_t, std::pair<unsigned, unsigned>> contexts;  // how often anything followed, how many kinds
            std::size_t kept = 0;
            for (const auto& [pair, count] : bigrams) {
                auto& context = contexts[pair.first];
                context.first += count;
                ++context.second;
                kept += count > 1 ? 1 : 0;
            }
            std::fprintf(stderr, "%s: %d catalogues, %zu letters, %zu pairs (%zu kept; %u corpus words left out)\n",
                         language.c_str(), catalogues, unigrams.size(), bigrams.size(), kept, left);
            std::string id = language;
            for (char& c : id)
                if (c == '-') c = '_';
            std::printf("constexpr Letter kLetters_%s[] = {", id.c_str());
            int n = 0;
            for (const auto& [c, count] : unigrams) std::printf("%s{0x%X,%u},", n++ % 8 ? "" : "\n", unsigned(c), count);
            std::printf("\n};\nconstexpr Context kContexts_%s[] = {", id.c_str());
            n = 0;
            for (const auto& [c, context] : contexts)
                std::printf("%s{0x%X,%u,%u},", n++ % 6 ? "" : "\n", unsigned(c), context.first, context.second);
            std::printf("\n};\nconstexpr Pair kPairs_%s[] = {", id.c_str());
            n = 0;
            for (const auto& [pair, count] : bigrams)
                if (count > 1)
                    std::printf("%s{0x%X,0x%X,%u},", n++ % 6 ? "" : "\n", unsigned(pair.first), unsigned(pair.second), count);
            std::printf("\n};\n");
            emitted.push_back(language);
        }
    }
    std::printf("\nconstexpr LanguageCounts kLanguageCounts[] = {\n");
    for (const std::string& language : emitted) {
        std::string id = language;
        for (char& c : id)
            if (c == '-') c = '_';
        std::printf("    {\"%s\", kLetters_%s, std::size(kLetters_%s), kContexts_%s, std::size(kContexts_%s), kPairs_%s,\n"
                    "     std::size(kPairs_%s)},\n",
                    language.c_str(), id.c_str(), id.c_str(), id.c_str(), id.c_str(), id.c_str(), id.c_str());
    }
    std::printf("};\n");
    return 0;
}
