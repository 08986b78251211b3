#pragma once
// Keys a change has set in memory, to be spliced into the file in one go when
// it commits. Names are matched as the file matches them (sameName); each key
// keeps the spelling it was first set with and the last value set.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "name_case.h"

namespace quorlane {

class IniEdits {
public:
    struct Key {
        std::string name;        // as text
        std::string nameBytes;   // as the file holds it
        std::string valueBytes;  // as a reader of the file gets it back
    };
    struct Section {
        std::string name;
        std::string nameBytes;
        std::vector<Key> keys;  // in the order first set
        NoCaseMap<std::size_t> index;
    };

    // Sets `key` in `section` (both text) to the value's bytes.
    void set(std::string_view section, std::string_view key, std::string sectionBytes, std::string keyBytes,
             std::string valueBytes);
    // The value's bytes when the key was set, else null.
    const std::string* find(std::string_view section, std::string_view key) const;
    // Whether any key of `section` was set.
    bool touches(std::string_view section) const { return m_index.find(section) != m_index.end(); }

    const std::vector<Section>& sections() const { return m_sections; }
    bool empty() const { return m_sections.empty(); }
    void clear();

private:
    std::vector<Section> m_sections;  // in the order first set
    NoCaseMap<std::size_t> m_index;
};

}  // namespace quorlane
