#pragma once
// Where the history file (and what else the programs keep for a user between
// runs) lives.

#include <filesystem>

namespace quorlane {

// The history file of this user or service:
//  - $STATE_DIRECTORY/history.jsonl under a systemd service with StateDirectory=
//    (the first folder it names);
//  - else $XDG_STATE_HOME/quorlane/history.jsonl, normally
//    ~/.local/state/quorlane/history.jsonl (a relative XDG_STATE_HOME is ignored,
//    as the XDG rules say).
std::filesystem::path defaultHistoryFile();

// This user's state folder: $XDG_STATE_HOME/quorlane, normally
// ~/.local/state/quorlane (a relative XDG_STATE_HOME is ignored).
std::filesystem::path perUserStateFolder();

}  // namespace quorlane
