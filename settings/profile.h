#pragma once
// Settings file access with the classic Windows private-profile behaviour:
// case-insensitive section and key names, every other line left byte for byte
// as it was, atomic writes, and a parse cache keyed on the file's identity.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quorlane {

// Result of a settings write. Empty error means the write reached the disk.
struct WriteResult {
    std::string error;  // "path: reason", ready to show to the operator
    bool ok() const { return error.empty(); }
    explicit operator bool() const { return ok(); }
};

// Replaces the whole content of `path` atomically. The default writes a
// temporary file beside it, flushes it, renames it over the old one and syncs
// the folder, keeping the old file's permissions. Tests install writers that
// fail (full disk, read-only folder).
using FileWriter = std::function<WriteResult(const std::filesystem::path& path, const std::string& bytes)>;
WriteResult writeFileAtomically(const std::filesystem::path& path, const std::string& bytes);

class Profile {
public:
    explicit Profile(std::filesystem::path file, FileWriter writer = writeFileAtomically);
    ~Profile();
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // The key's value, or `def` when the file, the section or the key is missing.
    std::string GetProfileString(std::string_view section, std::string_view key, std::string_view def = {}) const;
    // The leading decimal number (optional sign) of the value; `def` when the
    // value is missing or empty; 0 when it has no leading digits. "0x10" reads 0.
    int GetProfileInt(std::string_view section, std::string_view key, int def) const;

    // Sets one key, creating file, section or key as needed. A section or key
    // name, or a value, holding a line break (or a section name holding "]")
    // is refused: it would break the file.
    [[nodiscard]] WriteResult WriteProfileString(std::string_view section, std::string_view key, std::string_view value);
    [[nodiscard]] WriteResult WriteProfileInt(std::string_view section, std::string_view key, int value);

    // Whether the file exists right now.
    bool exists() const;

private:
    struct Cache;
    const Cache& load() const;

    std::filesystem::path m_path;
    FileWriter m_writer;
    mutable std::unique_ptr<Cache> m_cache;
};

}  // namespace quorlane
