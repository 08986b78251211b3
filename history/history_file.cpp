#include "history_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "file_lock.h"

namespace quorlane {

namespace fs = std::filesystem;

namespace {

// No record is shorter: below this many bytes a line a file cannot hold too
// many, and is not read to count them.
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
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        if (errno != ENOENT) error = path.string() + ": cannot be read (" + std::strerror(errno) + ")";
        return {};
    }
    struct stat st {};
    std::string bytes;
    if (::fstat(file.fd, &st) == 0 && st.st_size > 0) bytes.reserve(std::size_t(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = path.string() + ": cannot be read (" + std::strerror(errno) + ")";
            return {};
        }
        if (n == 0) return bytes;
        bytes.append(buffer, std::size_t(n));
    }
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
    const std::size_t most = m_keep + m_keep / 4;
    if (size <= most * kSmallestRecordBytes) return {};
    std::string error;
    const std::string bytes = readWhole(m_path, error);
    if (!error.empty()) return {error};
    const auto lines = std::size_t(std::count(bytes.begin(), bytes.end(), '\n'));
    if (lines <= most) return {};
    // The start of the newest m_keep lines.
    std::size_t drop = lines - m_keep, from = 0;
    while (drop > 0) {
        from = bytes.find('\n', from) + 1;
        --drop;
    }
    return writeFileAtomically(m_path, bytes.substr(from));
}

std::string HistoryFile::stamp() const {
    struct stat st {};
    if (::stat(m_path.c_str(), &st) != 0) return "none";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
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
