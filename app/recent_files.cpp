/*
 * Keeps the per-user list of recently opened settings files. read loads the whole list file,
 * splits it into lines, keeps each absolute path once at its first (newest) place and trims to
 * kKept. add builds on read: it moves the given path to the front, writes one path per line, and
 * creates the folder first if needed.
 */
#include "recent_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <string>

namespace quorlane {

namespace fs = std::filesystem;

namespace {

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Splits on '\n' without making an empty last entry: "a\nb\n" gives "a" and "b". An empty line in
// the middle gives "", which read then drops because it is not absolute.
std::vector<std::string> lines(const std::string& bytes) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        out.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

}  // namespace

fs::path RecentFiles::defaultListFile() { return perUserStateFolder() / "recent"; }

std::vector<fs::path> RecentFiles::read() const {
    std::vector<fs::path> files;
    std::error_code ec;
    // A missing list, or one whose status cannot be read, is an empty list rather than an error.
    if (!fs::is_regular_file(m_listFile, ec)) return files;
    for (const std::string& line : lines(contentOf(m_listFile))) {
        const fs::path file(line);
        if (file.is_absolute() && std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    }
    if (files.size() > kKept) files.resize(kKept);
    return files;
}

WriteResult RecentFiles::add(const fs::path& settingsFile) const {
    // A relative path, or one holding '\r' or '\n', would not survive the line-per-path format, so
    // it is left out and the file is not touched.
    if (!settingsFile.is_absolute() || settingsFile.string().find_first_of("\r\n") != std::string::npos) return {};
    std::vector<fs::path> files = read();
    // Removing the path before inserting it keeps it once. Re-adding the third entry moves it to
    // the front, and the others keep their order.
    files.erase(std::remove(files.begin(), files.end(), settingsFile), files.end());
    files.insert(files.begin(), settingsFile);
    if (files.size() > kKept) files.resize(kKept);
    std::string bytes;
    for (const fs::path& file : files) bytes += file.string() + "\n";
    std::error_code ec;
    if (fs::create_directories(m_listFile.parent_path(), ec); ec)
        return {m_listFile.string() + ": cannot create the folder " + m_listFile.parent_path().string() + " (" +
                ec.message() + ")"};
    return writeFileAtomically(m_listFile, bytes);
}

}  // namespace quorlane
