#pragma once
// How new content reaches the settings file: a temporary file beside it,
// flushed, renamed over the old one and the folder synced, so a crash or power
// loss leaves either the old file or the new one.

#include <filesystem>
#include <functional>
#include <string>

namespace quorlane {

// Result of a settings write. Empty error means the write reached the disk.
struct WriteResult {
    std::string error;  // "path: reason", ready to show to the operator
    bool ok() const { return error.empty(); }
    explicit operator bool() const { return ok(); }
};

// Replaces the whole content of `path` atomically. The default writes a
// temporary file beside it, flushes it, renames it over the old one and syncs
// the folder, keeping the old file's owner, group, permissions, access
// control list and other extended attributes (a hard link to the old file
// keeps the old content: the name now names a new file). Tests install
// writers that fail (full disk, read-only folder).
using FileWriter = std::function<WriteResult(const std::filesystem::path& path, const std::string& bytes)>;
WriteResult writeFileAtomically(const std::filesystem::path& path, const std::string& bytes);

// The file a path names, symbolic links followed, also to a file that does
// not exist yet (the path itself when it is no link).
std::filesystem::path followLinks(const std::filesystem::path& path);

// Why `path` cannot be a settings file as it stands, or empty: it is a
// folder, device, FIFO or socket (its links followed), or a link to a file
// whose folder does not exist. Nothing is opened to tell.
std::string settingsPathProblem(const std::filesystem::path& path);

// Refuses a file that exists but may not be written ("path: reason"), so it is
// said to be read-only rather than something beside it failing.
WriteResult refuseReadOnly(const std::filesystem::path& path);

}  // namespace quorlane
