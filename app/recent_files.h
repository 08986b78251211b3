#pragma once
// The settings files the window opened last, so an operator with several
// clocks moves between them in two clicks. The list is the user's, not any
// clock's: it lives in the per-user state folder, one path a line, newest
// first, never in a settings file.

#include <cstddef>
#include <filesystem>
#include <vector>

#include "atomic_file.h"
#include "history_place.h"

namespace quorlane {

class RecentFiles {
public:
    static constexpr std::size_t kKept = 10;

    // The list in `listFile` (made, with its folder, on the first add).
    explicit RecentFiles(std::filesystem::path listFile) : m_listFile(std::move(listFile)) {}
    // perUserStateFolder()/recent
    static std::filesystem::path defaultListFile();

    const std::filesystem::path& listFile() const { return m_listFile; }
    // Newest first; empty when there is no list. A line that is no whole path is passed over.
    std::vector<std::filesystem::path> read() const;
    // Puts `settingsFile` (a whole path) first, once, keeping the kKept newest.
    // A path the list cannot hold (one with a line break) is left out.
    WriteResult add(const std::filesystem::path& settingsFile) const;

private:
    std::filesystem::path m_listFile;
};

}  // namespace quorlane
