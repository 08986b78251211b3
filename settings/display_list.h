#pragma once
// The Display list's key action: Up and Down move the selected entry one
// place, Delete removes it. The window's list and [City] Display change the
// same way, so the window and the tests share this code.

#include <string>
#include <vector>

#include "profile.h"

namespace quorlane {

enum class DisplayKey { Up, Down, Delete };

// The window's list: its entries and the selected index (-1 for none).
struct DisplayListState {
    std::vector<std::string> entries;
    int selection = -1;
};

// What a key does to the list.
struct DisplayKeyOutcome {
    bool changed = false;  // the window's list changed
    bool rewrite = false;  // [City] Display is to be rewritten
    int position = -1;     // the entry that moved or went (-1: none, only read and joined again)
};

// Applies `key` to `state` and says whether and how [City] Display follows.
// Up on the first entry and Down on the last do nothing. With no selection the
// list stays as it is, but Up, Delete and Down on a non-empty list still
// rewrite the stored value unchanged.
DisplayKeyOutcome applyDisplayKey(DisplayListState& state, DisplayKey key);

// The same change on the stored entries: the entry at `position` is removed
// and, for Up and Down, inserted one place before or after. A position past
// the stored entries (the file changed behind the window) leaves them as they are.
void applyDisplayKeyToStored(std::vector<std::string>& stored, int position, DisplayKey key);

// Reads [City] Display, applies the change at `position` (-1: none) and writes
// the entries back joined by ",".
WriteResult rewriteStoredDisplay(Profile& profile, int position, DisplayKey key);

// ">>": appends `name` to [City] Display.
WriteResult appendToStoredDisplay(Profile& profile, const std::string& name);

}  // namespace quorlane
