#pragma once
// A temporary folder holding a Setting.ini for one test, removed afterwards.

#include <filesystem>
#include <string>

namespace quorlane::test {

class TempSettings {
public:
    // Creates an empty folder; the file is written only when `content` is given.
    TempSettings();
    explicit TempSettings(const std::string& content);
    ~TempSettings();
    TempSettings(const TempSettings&) = delete;
    TempSettings& operator=(const TempSettings&) = delete;

    const std::filesystem::path& dir() const { return m_dir; }
    std::filesystem::path path() const { return m_dir / "Setting.ini"; }
    // The file's bytes ("" when missing) and a rewrite of them.
    std::string read() const;
    void write(const std::string& content) const;
    bool exists() const;

private:
    std::filesystem::path m_dir;
};

// The bytes of a file, "" when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// The bytes of a file under tests/fixtures, e.g. "encodings/cp932-Setting.ini".
std::string fixture(const std::string& relativePath);

}  // namespace quorlane::test
