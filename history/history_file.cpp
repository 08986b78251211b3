#include "history_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "file_lock.h"
#include "file_type.h"

namespace quorlane {

namespace fs = std::filesystem;

namespace {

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

// "PATH: it is a character device, not a regular file ...", or empty for a regular file.
std::string notRegularProblem(const fs::path& path, mode_t mode) {
    const std::string_view what = fileTypeName(std::uint32_t(mode));
    if (what.empty()) return {};
    return path.string() + ": it is " + std::string(what) +
           " (links followed); the history is kept only in a regular file, so nothing was recorded";
}

// Reads `count` bytes at `offset`, or says why not.
bool readAt(int fd, std::string& bytes, std::uintmax_t offset, std::size_t count) {
    bytes.resize(count);
    for (std::size_t done = 0; done < count;) {
        const ssize_t n = ::pread(fd, bytes.data() + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            bytes.resize(done);  // shrank meanwhile
            return true;
        }
        done += std::size_t(n);
    }
    return true;
}

// The whole lines among the file's last `most` bytes (all of a shorter
// file); the line cut by that bound is left out.
bool readTail(int fd, std::uintmax_t size, std::uintmax_t most, std::string& bytes) {
    if (size <= most) return readAt(fd, bytes, 0, std::size_t(size));
    // One byte more, to tell whether the tail starts a line.
    if (!readAt(fd, bytes, size - most - 1, std::size_t(most) + 1)) return false;
    const std::size_t start = bytes.find('\n');
    bytes.erase(0, start == std::string::npos ? bytes.size() : start + 1);
    return true;
}

}  // namespace

HistoryFile::HistoryFile(fs::path file, std::uintmax_t keep)
    : m_path(std::move(file)), m_keep(std::max<std::uintmax_t>(keep, kLongestRecord)) {}

WriteResult HistoryFile::append(const HistoryRecord& record) {
    std::string line = toJsonLine(record) + '\n';
    if (line.size() > kLongestRecord)
        return {m_path.string() + ": a record of " + std::to_string(line.size()) + " bytes is longer than the " +
                std::to_string(kLongestRecord) + " a record may take, and was not written"};
    // Refused before the lock is made beside it: /dev/null's lock would be /dev/null.lock.
    if (struct stat st {}; ::stat(m_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return {notRegularProblem(m_path, st.st_mode)};
    std::error_code ec;
    if (const fs::path folder = m_path.parent_path(); !folder.empty() && !fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) return {m_path.string() + ": cannot create the folder " + folder.string() + " (" + ec.message() + ")"};
    }
    FileLock lock(m_path);
    if (WriteResult locked = lock.acquire(m_lockWait); !locked) return locked;

    // Not blocked by a pipe put in its place meanwhile; refused below.
    const Descriptor file{::open(m_path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666)};
    if (file.fd < 0) return failure(m_path, errno);
    struct stat before {};
    if (::fstat(file.fd, &before) != 0) return failure(m_path, errno);
    if (!S_ISREG(before.st_mode)) return {notRegularProblem(m_path, before.st_mode)};
    // A line torn by a crash is ended first, so this record starts a line of its own.
    if (!endsWithLineBreak(file.fd, before.st_size)) line.insert(line.begin(), '\n');
    if (!writeAll(file.fd, line)) {
        const int error = errno;
        // No half record is left behind for the next writer to append to
        // (should even that fail, readers skip the torn line).
        [[maybe_unused]] const bool truncated = ::ftruncate(file.fd, before.st_size) == 0;
        return failure(m_path, error);
    }
    return trimIfLong(file.fd, std::uintmax_t(before.st_size) + line.size());
}

WriteResult HistoryFile::trimIfLong(int fd, std::uintmax_t size) {
    // Only every quarter of the bound is the file rewritten, so an append's
    // cost stays that of one write, the rewrite shared among the appends.
    if (size <= m_keep + m_keep / 4) return {};
    std::string kept;
    if (!readTail(fd, size, m_keep, kept)) return failure(m_path, errno);
    return writeFileAtomically(m_path, kept);
}

std::string HistoryFile::stamp() const {
    struct stat st {};
    if (::stat(m_path.c_str(), &st) != 0) return "none";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

HistoryRead HistoryFile::read() const {
    HistoryRead result;
    std::string bytes;
    const Descriptor file{::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    struct stat st {};
    if (file.fd < 0) {
        if (errno != ENOENT) result.error = m_path.string() + ": cannot be read (" + std::strerror(errno) + ")";
        return result;
    }
    if (::fstat(file.fd, &st) != 0) {
        result.error = m_path.string() + ": cannot be read (" + std::strerror(errno) + ")";
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.error = notRegularProblem(m_path, st.st_mode);
        return result;
    }
    // What a writer would keep, and no more: a file grown past its bound by
    // hand (one line of 50 MB, say) costs no more to read than a full one.
    if (!readTail(file.fd, std::uintmax_t(st.st_size), m_keep + m_keep / 4, bytes)) {
        result.error = m_path.string() + ": cannot be read (" + std::strerror(errno) + ")";
        return result;
    }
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
