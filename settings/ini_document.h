#pragma once
// One parse of a settings file's bytes: where each section and key is, so a
// read is a hash lookup and a write splices one line into the untouched rest.
// Section and key names are kept as UTF-8 text and matched by sameName();
// values stay the file's bytes until a reader decodes them.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ini_edits.h"
#include "name_case.h"
#include "text_codec.h"

namespace quorlane {

class IniDocument {
public:
    IniDocument();
    // Bytes read as UTF-8 (every byte kept as it is, valid or not).
    explicit IniDocument(std::string bytes);
    IniDocument(std::string bytes, std::shared_ptr<const TextCodec> codec);

    const std::string& bytes() const { return m_bytes; }
    const TextCodec& codec() const { return *m_codec; }

    // The value's bytes (blanks and one pair of matching quotes removed), or nothing.
    std::optional<std::string_view> find(std::string_view section, std::string_view key) const;

    // The whole file with the key set to `value` (all three UTF-8 text); every
    // other byte kept. Nothing when the file's code page cannot hold one of
    // them; `missing` then names the character.
    std::optional<std::string> withValue(std::string_view section, std::string_view key, std::string_view value,
                                         std::string* missing = nullptr) const;
    // The whole file with every edit made, in one pass: the same bytes as
    // setting the keys one by one in the order first set. Every other byte kept.
    std::string withEdits(const IniEdits& edits) const;

private:
    struct Key {
        std::size_t valueBegin = 0, valueSize = 0;  // the value as read
        std::size_t rewriteBegin = 0, lineEnd = 0;  // the part of the line a write replaces
    };
    struct Section {
        std::size_t bodyBegin = 0, bodyEnd = 0;  // its lines, up to the next section line
        // Filled the first time the section is looked up:
        mutable bool indexed = false;
        mutable std::size_t insertAt = 0;       // just past the last non-blank line
        mutable bool insertNeedsBreak = false;  // that line ends the file without a line break
        mutable NoCaseMap<Key> keys;
    };

    void parse();
    void indexKeys(const Section& section) const;
    // The section by name, its keys indexed; null when there is none.
    const Section* findSection(std::string_view name) const;
    std::string_view lineBreak() const;
    // The "]" closing a section line that opens at `open`, stepping over whole
    // characters; npos when the line has none.
    std::size_t sectionClose(std::string_view text, std::size_t open, std::size_t end) const;
    std::string nameText(std::string_view bytes) const;

    std::string m_bytes;
    std::shared_ptr<const TextCodec> m_codec;
    std::string m_eol;  // the first line break found
    NoCaseMap<Section> m_sections;
    // The name findSection() was last asked for, and what it found. A copy
    // starts without it (it would point into the other document's sections);
    // a move keeps it, since the sections' nodes move along.
    struct LastFound {
        std::string name;
        const Section* section = nullptr;
        LastFound() = default;
        LastFound(const LastFound&) {}
        LastFound& operator=(const LastFound&) {
            section = nullptr;
            return *this;
        }
        LastFound(LastFound&&) = default;
        LastFound& operator=(LastFound&&) = default;
    };
    mutable LastFound m_last;
};

}  // namespace quorlane
