#pragma once
// The settings file's bytes together with the stamp they belong to, so a later
// look at the stamp alone tells whether the bytes may have changed.

#include <cstdint>
#include <filesystem>
#include <string>

namespace quorlane {

// What identifies one version of the file: a change by any program alters at
// least one of these (a rename gives a new inode, a write new times or size).
struct FileStamp {
    bool exists = false;
    std::uint32_t type = 0;  // the st_mode file type bits
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedNs = 0, changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of `path` (links followed), or the errno that kept us from it
// (ENOENT: missing, also when it is a link to nothing yet).
int stampOf(const std::filesystem::path& path, FileStamp& stamp);

// Why something of this file type cannot be a settings file ("it is a
// folder, not a settings file"), or empty for a regular file.
std::string notAFileProblem(std::uint32_t type);

// The file's bytes with the stamp they belong to.
struct FileSnapshot {
    int error = 0;        // why the file could not be read (0: read)
    std::string problem;  // the same as text
    FileStamp stamp;
    // The stamp alone cannot vouch for the bytes: the file changed while it
    // was read, or so recently that a change within the same tick of its
    // times would leave the stamp as it is.
    bool racy = false;
    std::string bytes;

    // Reads `path`, whose stamp was `seen` just before, until it holds still
    // (a few attempts at most). Only a regular file is read, and no read
    // waits (a FIFO put in its place meanwhile is not read from).
    static FileSnapshot take(const std::filesystem::path& path, FileStamp seen);
};

}  // namespace quorlane
