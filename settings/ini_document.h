#pragma once
// One parse of a settings file's bytes: where each section and key is, so a
// read is a hash lookup and a write splices one line into the untouched rest.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorlane {

// ASCII case-insensitive hashing and comparison, usable with string_view keys.
struct NoCaseHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const;
};
struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};
template <class T>
using NoCaseMap = std::unordered_map<std::string, T, NoCaseHash, NoCaseEqual>;

class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(std::string bytes);

    const std::string& bytes() const { return m_bytes; }
    // The value (blanks and one pair of matching quotes removed), or nothing.
    std::optional<std::string_view> find(std::string_view section, std::string_view key) const;
    // The whole file with the key set to `value`; every other byte kept.
    std::string withValue(std::string_view section, std::string_view key, std::string_view value) const;

private:
    struct Key {
        std::size_t valueBegin = 0, valueSize = 0;  // the value as read
        std::size_t rewriteBegin = 0, lineEnd = 0;  // the part of the line a write replaces
    };
    struct Section {
        std::size_t insertAt = 0;     // just past the last non-blank line
        bool insertNeedsBreak = false;// that line ends the file without a line break
        NoCaseMap<Key> keys;
    };

    void parse();
    std::string_view lineBreak() const;

    std::string m_bytes;
    std::string m_eol;  // the first line break found
    NoCaseMap<Section> m_sections;
};

}  // namespace quorlane
