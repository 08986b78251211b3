#pragma once
// Reading a gettext message catalogue (.mo), for the corpus and the model.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace quorlane::code_pages {

// The translations of a gettext message catalogue (.mo), without their
// context; empty when there is none.
inline std::vector<std::pair<std::string, std::string>> translations(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string mo{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto word = [&](std::size_t at) {
        std::uint32_t value = 0;
        if (at + 4 <= mo.size()) std::memcpy(&value, mo.data() + at, 4);
        return std::size_t(value);
    };
    std::vector<std::pair<std::string, std::string>> pairs;
    if (mo.size() < 28 || word(0) != 0x950412de) return pairs;
    const std::size_t count = word(8), originals = word(12), translated = word(16);
    const auto text = [&](std::size_t table, std::size_t i) {
        const std::size_t length = word(table + 8 * i), at = word(table + 8 * i + 4);
        return at + length <= mo.size() ? mo.substr(at, length) : std::string();
    };
    for (std::size_t i = 0; i < count; ++i) {
        std::string original = text(originals, i);
        if (const std::size_t context = original.find('\x04'); context != std::string::npos) original.erase(0, context + 1);
        pairs.emplace_back(std::move(original), text(translated, i));
    }
    return pairs;
}

// The catalogue folder's name for a language.
inline std::string gettextLanguage(const std::string& language) {
    if (language == "zh") return "zh_CN";
    if (language == "zh_Hant") return "zh_TW";
    return language;
}

}  // namespace quorlane::code_pages
