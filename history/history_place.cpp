/*
 * Works out where this user's or this service's state folder and history file live, from the
 * environment. A systemd state folder comes first, then XDG_STATE_HOME, then HOME, then Qt's home
 * path. At each step a value that is unset, empty or not an absolute path is passed over.
 */
#include "history_place.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <string>

namespace quorlane {

namespace fs = std::filesystem;

namespace {

// An environment variable naming an absolute path, or an empty path.
fs::path absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return {};
    fs::path path(value);
    return path.is_absolute() ? path : fs::path();
}

}  // namespace

fs::path perUserStateFolder() {
    if (fs::path state = absoluteFromEnvironment("XDG_STATE_HOME"); !state.empty()) return state / "quorlane";
    fs::path home = absoluteFromEnvironment("HOME");
    // QFile::encodeName turns Qt's home path into the local file-name bytes, so a home folder with
    // non-ASCII characters still gives a usable path.
    if (home.empty()) home = QFile::encodeName(QDir::homePath()).toStdString();
    return home / ".local" / "state" / "quorlane";
}

fs::path defaultHistoryFile() {
    if (const char* value = std::getenv("STATE_DIRECTORY"); value && *value) {
        // Several StateDirectory= folders come separated by colons.
        const std::string list(value);
        // With "/var/lib/a:/var/lib/b" only "/var/lib/a" is used; with no colon, find gives npos
        // and substr takes the whole value.
        if (fs::path folder(list.substr(0, list.find(':'))); folder.is_absolute()) return folder / "history.jsonl";
    }
    return perUserStateFolder() / "history.jsonl";
}

}  // namespace quorlane
