#include "history_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "file_lock.h"

namespace quorlane {

namespace fs = std::filesystem;

namespace {

// No record is shorter: below this many bytes a file cannot hold too many.
constexpr std::uintmax_t kSmallestRecordBytes = 128;

WriteResult failure(const fs::path& path, int error) { return {path.string() + ": " + std::strerror(error)}; }

bool writeAll(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

// Closes the descriptor when it goes.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Whether the file's last byte ends a line (an empty file does).
bool endsWithLineBreak(int fd, off_t size) {
    char last = '\n';
    return size == 0 || (::pread(fd, &last, 1, size - 1) == 1 && last == '\n');
}

std::string readWhole(const fs::path& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code ec;
        if (fs::exists(path, ec)) error = path.string() + ": cannot be read (" + std::strerror(errno) + ")";
        return {};
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

}  // namespace

HistoryFile::HistoryFile(fs::path file, std::size_t keep) : m_path(std::move(file)), m_keep(keep) {}

WriteResult HistoryFile::append(const HistoryRecord& record) {
    std::error_code ec;
    if (const fs::path folder = m_path.parent_path(); !folder.empty() && !fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) return {m_path.string() + ": cannot create the folder " + folder.string() + " (" + ec.message() + ")"};
    }
    FileLock lock(m_path);
    if (WriteResult locked = lock.acquire(m_lockWait); !locked) return locked;

    const Descriptor file{::open(m_path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666)};
    if (file.fd < 0) return failure(m_path, errno);
    struct stat before {};
    if (::fstat(file.fd, &before) != 0) return failure(m_path, errno);
    // A line torn by a crash is ended first, so this record starts a line of its own.
    std::string line = toJsonLine(record) + '\n';
    if (!endsWithLineBreak(file.fd, before.st_size)) line.insert(line.begin(), '\n');
    if (!writeAll(file.fd, line)) {
        const int error = errno;
        // No half record is left behind for the next writer to append to
        // (should even that fail, readers skip the torn line).
        [[maybe_unused]] const bool truncated = ::ftruncate(file.fd, before.st_size) == 0;
        return failure(m_path, error);
    }
    return trimIfLong(std::uintmax_t(before.st_size) + line.size());
}

WriteResult HistoryFile::trimIfLong(std::uintmax_t size) {
    if (size <= m_keep * kSmallestRecordBytes) return {};
    std::string error;
    const std::string bytes = readWhole(m_path, error);
    if (!error.empty()) return {error};
    std::size_t lines = 0;
    for (char c : bytes) lines += c == '\n';
    if (lines <= m_keep + m_keep / 4) return {};
    // The start of the newest m_keep lines.
    std::size_t drop = lines - m_keep, from = 0;
    while (drop > 0) {
        from = bytes.find('\n', from) + 1;
        --drop;
    }
    return writeFileAtomically(m_path, bytes.substr(from));
}

HistoryRead HistoryFile::read() const {
    HistoryRead result;
    const std::string bytes = readWhole(m_path, result.error);
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        const std::string_view line(bytes.data() + at, end - at);
        at = end + 1;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        if (std::optional<HistoryRecord> record = fromJsonLine(line)) result.records.push_back(std::move(*record));
        else ++result.skipped;
    }
    return result;
}

}  // namespace quorlane
