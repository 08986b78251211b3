// The code pages, their languages, and the words the code page model weighs.
// Apart from the model itself, so the program that trains it can use them.

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "code_page_guess.h"

namespace quorlane {

// Each language's weight within its code page: roughly how many people write
// it (millions), since a file is that much likelier to be in it.
const std::vector<CodePageLanguages>& codePageLanguages() {
    static const std::vector<CodePageLanguages> list = {
        {1252, {{"en", 5}, {"de", 100}, {"fr", 80}, {"es", 100}, {"pt", 60}, {"it", 60}, {"nl", 25}, {"sv", 10},
                {"da", 6}, {"nb", 5}, {"fi", 5}, {"is", 0.4}, {"ca", 8}, {"ga", 1}, {"gl", 3}, {"eu", 1}}},
        {1250, {{"cs", 10}, {"sk", 5}, {"pl", 40}, {"hu", 10}, {"sl", 2}, {"hr", 5}, {"ro", 20}, {"sq", 5}, {"bs", 3}}},
        {1251, {{"ru", 150}, {"uk", 40}, {"be", 8}, {"bg", 8}, {"sr", 8}, {"mk", 2}}},
        {1253, {{"el", 1}}},
        {1254, {{"tr", 1}}},
        {1257, {{"lt", 3}, {"lv", 2}, {"et", 1}}},
        {1258, {{"vi", 1}}},
        {1255, {{"he", 1}}},
        {1256, {{"ar", 300}, {"fa", 80}, {"ur", 70}}},
        {874, {{"th", 1}}},
        {932, {{"ja", 1}}},
        {936, {{"zh", 1}}},
        {950, {{"zh_Hant", 1}}},
        {949, {{"ko", 1}}},
    };
    return list;
}

std::vector<std::u32string> letterWords(std::string_view text) {
    std::vector<std::u32string> words;
    std::u32string word;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = int32_t(text.size());
    for (int32_t i = 0; i <= length;) {
        UChar32 c = -1;
        if (i < length) U8_NEXT(s, i, length, c);
        else ++i;
        const bool letter = c >= 0x80 ? !u_isUWhiteSpace(c) : (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter) {
            word += char32_t(c);
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    return words;
}

}  // namespace quorlane
