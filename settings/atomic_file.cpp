// writeFileAtomically: the new content goes to a temporary file beside the old
// one, reaches the disk, and only then replaces the old file by a rename, so a
// crash or power loss leaves either the old file or the new one.

#include "atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "file_snapshot.h"

namespace quorlane {

namespace fs = std::filesystem;

namespace {

fs::path temporaryBeside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    const long pid = long(getpid());
    return fs::path(target).concat(".tmp-" + std::to_string(pid) + "-" + std::to_string(counter++));
}

}  // namespace

// A symbolic link is followed, so the file it names is replaced, not the
// link; a link to nothing yet names the file to be made.
fs::path followLinks(const fs::path& path) {
    fs::path current = path;
    bool linked = false;
    for (int hop = 0; hop < 40; ++hop) {  // as many as the kernel follows
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), target, sizeof target);
        if (n <= 0 || std::size_t(n) >= sizeof target) break;
        const fs::path next(std::string(target, std::size_t(n)));
        current = next.is_absolute() ? next : current.parent_path() / next;
        linked = true;
    }
    if (!linked) return path;
    std::error_code ec;
    fs::path whole = fs::weakly_canonical(current, ec);
    return ec ? current : whole;
}

std::string settingsPathProblem(const fs::path& path) {
    FileStamp stamp;
    const int error = stampOf(path, stamp);
    if (error == 0) return notAFileProblem(stamp.type);
    if (error != ENOENT) return {};  // the read or the write says why
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    // A link to a file not made yet: it is made where the link points, in a folder that must exist.
    const fs::path target = followLinks(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
    return "it is a link to " + target.string() + ", whose folder " + folder.string() + " does not exist";
}

namespace {

WriteResult failure(const fs::path& path, int error) { return {path.string() + ": " + std::strerror(error)}; }

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

// Makes the rename itself durable. File systems that cannot sync a folder say EINVAL.
int syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return error;
}

// Temporary files of writers that were killed mid-write would pile up beside
// the file; those whose process is gone are removed.
void removeStaleTemporaries(const fs::path& target, const fs::path& folder) {
    const std::string prefix = target.filename().string() + ".tmp-";
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid <= 0 || pid == long(getpid())) continue;
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) ::unlink(it->path().c_str());
    }
}

// Gives `fd` every extended attribute of `from`: its access control list
// (system.posix_acl_access) and the rest. 0, or the errno of the one that
// could not be kept (`failed` names it). A label the system sets itself
// (security.*) that we may not set is left to the system.
int copyExtendedAttributes(const fs::path& from, int fd, std::string& failed) {
    ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP || errno == ENOSYS ? 0 : errno;
    std::string names(std::size_t(size), '\0');
    size = ::listxattr(from.c_str(), names.data(), names.size());
    if (size < 0) return errno;
    names.resize(std::size_t(size));
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        if (name.empty()) continue;
        const ssize_t length = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
        if (length < 0) {
            if (errno == ENODATA) continue;  // gone meanwhile
            failed = name;
            return errno;
        }
        std::string value(std::size_t(length), '\0');
        const ssize_t got = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0) {
            failed = name;
            return errno;
        }
        value.resize(std::size_t(got));
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) {
            if (name.rfind("security.", 0) == 0 && (errno == EPERM || errno == ENOTSUP || errno == EACCES)) continue;
            failed = name;
            return errno;
        }
    }
    return 0;
}

}  // namespace

WriteResult writeFileAtomically(const fs::path& path, const std::string& bytes) {
    const fs::path target = followLinks(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const fs::path temp = temporaryBeside(target);

    // A file made read-only stays unchanged, although the rename could replace it.
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return {path.string() + ": " + notAFileProblem(old.st_mode & S_IFMT)};
    if (exists && ::access(target.c_str(), W_OK) != 0) return failure(path, errno);

    // A new file gets 0666 less the umask, as any other program's would.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return failure(path, errno);

    // The new file keeps the old one's owner and group (a job run as root
    // must not take a user's file away from the user), then its permissions,
    // which a change of owner may have cleared. Who may not give a file away
    // keeps at least its group.
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd, uid_t(-1), old.st_gid);
    }
    bool ok = !exists || ::fchmod(fd, old.st_mode & 07777) == 0;
    // Its access control list and other extended attributes too: a rewrite
    // that dropped "user daemon may write" would turn the ACL's mask into
    // group bits and lock out whom it named.
    std::string attribute;
    int error = 0;
    if (ok && exists && (error = copyExtendedAttributes(target, fd, attribute)) != 0) {
        ::close(fd);
        ::unlink(temp.c_str());
        return {path.string() + ": cannot keep its extended attribute " + attribute + " (" + std::strerror(error) +
                "), so it was not changed"};
    }
    ok = ok && writeAll(fd, bytes) && ::fsync(fd) == 0;
    error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return failure(path, error);
    }
    if (const int syncError = syncFolder(folder)) return failure(path, syncError);
    removeStaleTemporaries(target, folder);
    return {};
}

WriteResult refuseReadOnly(const fs::path& path) {
    const fs::path target = followLinks(path);
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) return failure(path, errno);
    return {};
}

}  // namespace quorlane
