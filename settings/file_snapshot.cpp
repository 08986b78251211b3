// Reading the settings file and its stamp (POSIX).

#include "file_snapshot.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "file_type.h"

namespace quorlane {

namespace fs = std::filesystem;

int stampOf(const fs::path& path, FileStamp& stamp) {
    stamp = {};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    stamp.exists = true;
    stamp.type = std::uint32_t(st.st_mode & S_IFMT);
    stamp.device = std::uint64_t(st.st_dev);
    stamp.inode = std::uint64_t(st.st_ino);
    stamp.size = std::uint64_t(st.st_size);
    stamp.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    stamp.changedNs = std::int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return 0;
}

std::string notAFileProblem(std::uint32_t type) {
    const std::string_view what = fileTypeName(type);
    return what.empty() ? std::string() : "it is " + std::string(what) + ", not a settings file";
}

namespace {

std::int64_t nowNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

// File times advance in ticks (a few ms; whole seconds on some file systems),
// so a change within the tick of our read may leave the stamp as it was. Such
// a "racy" read is not trusted: the next look reads the file again.
bool isRacy(const FileStamp& stamp, std::int64_t readAtNs) {
    const bool coarse = stamp.modifiedNs % 1'000'000'000 == 0;
    const std::int64_t window = coarse ? 2'000'000'000 : 50'000'000;
    return readAtNs - stamp.modifiedNs < window || readAtNs - stamp.changedNs < window;
}

// Asks for the pages of a large new buffer in one go: taking them one fault
// at a time costs more than the read itself on some (virtual) machines.
void prefault(char* data, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
    const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (std::uintptr_t(data) + page - 1) / page * page;
    const std::uintptr_t end = (std::uintptr_t(data) + size) / page * page;
    const int saved = errno;
    if (end > begin + 16 * page) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    errno = saved;  // only a hint: a kernel without it changes nothing
#else
    (void)data;
    (void)size;
#endif
}

// The file's bytes, or nothing with errno (and `problem`) telling why.
std::optional<std::string> readAll(const fs::path& path, std::string& problem) {
    // O_NONBLOCK: opening a FIFO swapped in after the look at the file must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    // Read through a small buffer into a string sized from the file: every
    // byte of the string is written once (fresh memory is slow to touch on
    // some virtual machines, so it is not zeroed first).
    std::string bytes;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = notAFileProblem(std::uint32_t(st.st_mode & S_IFMT));
        ::close(fd);
        errno = EINVAL;
        return std::nullopt;
    }
    if (st.st_size > 0) {
        bytes.reserve(std::size_t(st.st_size) + 1);
        prefault(bytes.data(), bytes.capacity());
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return bytes;
}

}  // namespace

FileSnapshot FileSnapshot::take(const fs::path& path, FileStamp seen) {
    FileSnapshot snapshot;
    for (int attempt = 0;; ++attempt) {
        const std::int64_t readAt = nowNs();
        std::string problem;
        std::optional<std::string> bytes = readAll(path, problem);
        const int readError = errno;
        FileStamp after;
        const int afterError = stampOf(path, after);
        if (!bytes || afterError != 0) {
            snapshot.error = afterError != 0 ? afterError : (readError != 0 ? readError : EIO);
            snapshot.problem = afterError == 0 && !problem.empty() ? problem : std::strerror(snapshot.error);
            return snapshot;
        }
        if (after == seen || attempt == 3) {
            snapshot.stamp = after;
            snapshot.racy = after != seen || isRacy(after, readAt);
            snapshot.bytes = std::move(*bytes);
            return snapshot;
        }
        seen = after;
    }
}

}  // namespace quorlane
