/*
 * Keeps the set keys in two levels: m_index maps a section name to its slot in m_sections, and
 * each section's index maps a key name to its slot in keys. The vectors keep the order in which
 * keys were first set, and the maps find them; clear() empties both levels together.
 */
#include "ini_edits.h"

namespace quorlane {

void IniEdits::set(std::string_view section, std::string_view key, std::string sectionBytes, std::string keyBytes,
                   std::string valueBytes) {
    // try_emplace stores the next vector position only for a new name, so each map entry always
    // points at its own vector slot.
    auto [s, newSection] = m_index.try_emplace(std::string(section), m_sections.size());
    if (newSection) m_sections.push_back({std::string(section), std::move(sectionBytes), {}, {}});
    Section& target = m_sections[s->second];
    auto [k, newKey] = target.index.try_emplace(std::string(key), target.keys.size());
    if (newKey) {
        target.keys.push_back({std::string(key), std::move(keyBytes), std::move(valueBytes)});
    } else {
        target.keys[k->second].valueBytes = std::move(valueBytes);
    }
}

const std::string* IniEdits::find(std::string_view section, std::string_view key) const {
    const auto s = m_index.find(section);
    if (s == m_index.end()) return nullptr;
    const Section& found = m_sections[s->second];
    const auto k = found.index.find(key);
    return k == found.index.end() ? nullptr : &found.keys[k->second].valueBytes;
}

void IniEdits::clear() {
    m_sections.clear();
    m_index.clear();
}

}  // namespace quorlane
