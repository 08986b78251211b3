#include "display_list.h"

#include "city_list.h"
#include "comma_list.h"
#include "device_settings.h"

namespace quorlane {

namespace {

// Whether the key moves or removes the entry at `s` of a list of `n`.
bool keyActs(DisplayKey key, int s, int n) {
    switch (key) {
    case DisplayKey::Up: return s >= 1;
    case DisplayKey::Down: return s <= n - 2;
    case DisplayKey::Delete: return true;
    }
    return false;
}

// The entry at `from` moves to `to` (both valid indexes of the list as it is).
void moveEntry(std::vector<std::string>& entries, int from, int to) {
    std::string text = std::move(entries[from]);
    entries.erase(entries.begin() + from);
    entries.insert(entries.begin() + to, std::move(text));
}

}  // namespace

DisplayKeyOutcome applyDisplayKey(DisplayListState& state, DisplayKey key) {
    const int n = static_cast<int>(state.entries.size());
    const int s = state.selection;
    if (s < 0 || s >= n) {
        // Nothing selected: the stored value is read and joined again, except
        // for Down on an empty list.
        return {false, !(key == DisplayKey::Down && n == 0), -1};
    }
    if (!keyActs(key, s, n)) return {};

    switch (key) {
    case DisplayKey::Up: moveEntry(state.entries, s, s - 1); break;
    case DisplayKey::Down: moveEntry(state.entries, s, s + 1); break;
    case DisplayKey::Delete:
        state.entries.erase(state.entries.begin() + s);
        if (state.entries.empty())
            state.selection = -1;
        else if (s >= static_cast<int>(state.entries.size()))
            state.selection = static_cast<int>(state.entries.size()) - 1;
        return {true, true, s};
    }
    // Up and Down keep index s selected; the list's own handling of the key
    // then moves the selection onto the moved entry.
    return {true, true, s};
}

void applyDisplayKeyToStored(std::vector<std::string>& stored, int position, DisplayKey key) {
    const int n = static_cast<int>(stored.size());
    if (position < 0 || position >= n) return;
    std::string text = std::move(stored[position]);
    stored.erase(stored.begin() + position);
    const int size = n - 1;
    int to = -1;
    if (key == DisplayKey::Up) to = position - 1 < 0 ? 0 : position - 1;
    if (key == DisplayKey::Down) to = position + 1 > size ? size : position + 1;
    if (to >= 0) stored.insert(stored.begin() + to, std::move(text));
}

WriteResult rewriteStoredDisplay(Profile& profile, int position, DisplayKey key) {
    return inOneChange(profile, [&] {
        std::vector<std::string> stored =
            readCommaList(profile.GetProfileString(key::kDisplay.section, key::kDisplay.name));
        applyDisplayKeyToStored(stored, position, key);
        return profile.WriteProfileString(key::kDisplay.section, key::kDisplay.name, joinCommaList(stored));
    });
}

WriteResult appendToStoredDisplay(Profile& profile, const std::string& name) {
    return inOneChange(profile, [&] {
        const std::string value = profile.GetProfileString(key::kDisplay.section, key::kDisplay.name);
        return profile.WriteProfileString(key::kDisplay.section, key::kDisplay.name, appendCommaList(value, name));
    });
}

}  // namespace quorlane
