#include "file_lock.h"

#include <QFile>
#include <QLockFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "file_type.h"
#include "text_codec.h"

namespace quorlane {

namespace fs = std::filesystem;

namespace {

std::string holderText(const QLockFile& file) {
    qint64 pid = 0;
    QString host, app;
    if (!file.getLockInfo(&pid, &host, &app)) return "another program";
    std::string text = app.isEmpty() ? std::string("a program") : app.toStdString();
    text += " (process " + std::to_string(pid);
    if (!host.isEmpty()) text += " on " + host.toStdString();
    return text + ")";
}

// Whether Qt, which holds file names as Unicode text, can name these bytes.
bool qtCanName(const std::string& bytes) {
    const QByteArray raw = QByteArray::fromStdString(bytes);
    return QFile::encodeName(QFile::decodeName(raw)) == raw;
}

// The lock file's name as Qt takes it. A folder whose name is no UTF-8 (a
// Latin-1 "café") is reached through `folderFd`, opened here, by its
// /proc/self/fd link.
std::optional<QString> qtName(const fs::path& lock, int& folderFd, int& error) {
    if (qtCanName(lock.string())) return QFile::decodeName(QByteArray::fromStdString(lock.string()));
    const fs::path folder = lock.has_parent_path() ? lock.parent_path() : fs::path(".");
    folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        error = errno;
        return std::nullopt;
    }
    return QStringLiteral("/proc/self/fd/%1/").arg(folderFd) +
           QFile::decodeName(QByteArray::fromStdString(lock.filename().string()));
}

// A file name Qt can take: bytes that are no UTF-8 (and "%") written %XX, the
// same in every program.
std::string nameQtTakes(const std::string& name) {
    if (name.find('%') == std::string::npos && qtCanName(name)) return name;
    std::string taken;
    for (std::size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (lead != '%' && i + length <= name.size() && isValidUtf8(name.substr(i, length))) {
            taken += name.substr(i, length);
            i += length;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", lead);
            taken += escaped;
            ++i;
        }
    }
    return taken;
}

// Why a lock file cannot be made in its folder, as the system says it: a
// file like it is made there and written (a full disk lets the file be made
// but not written). 0 when that works.
int whyNoLockFile(const fs::path& lock) {
    const fs::path probe = fs::path(lock).concat(".probe-" + std::to_string(::getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    char info[512];
    std::memset(info, '0', sizeof info);
    const ssize_t n = ::write(fd, info, sizeof info);
    int error = n < 0 ? errno : (n == ssize_t(sizeof info) ? 0 : ENOSPC);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    ::close(fd);
    ::unlink(probe.c_str());
    return error;
}

// A lock file whose holder cannot be told, identified so that a later look
// knows whether it is still the same one.
struct Untold {
    bool seen = false;
    dev_t device = 0;
    ino_t inode = 0;
};

// Why what stands at the lock's path cannot be a lock file (a folder, a
// named pipe, ...), or empty: a regular file or nothing. Nothing is opened
// to tell, so a named pipe there cannot stop us in open().
std::string notALockFile(const fs::path& lock) {
    struct stat st {};
    if (::stat(lock.c_str(), &st) != 0) return {};
    const std::string_view what = fileTypeName(std::uint32_t(st.st_mode));
    return what.empty() ? std::string() : "it is " + std::string(what) + ", not a lock file";
}

bool sameFile(const fs::path& path, const Untold& untold) {
    struct stat st {};
    return untold.seen && ::stat(path.c_str(), &st) == 0 && st.st_dev == untold.device && st.st_ino == untold.inode;
}

}  // namespace

FileLock::FileLock(fs::path file) : m_file(std::move(file)) {}

FileLock::~FileLock() { release(); }

fs::path FileLock::besideFile(const fs::path& file) {
    const fs::path target = followLinks(file);
    return target.parent_path() / (nameQtTakes(target.filename().string()) + ".lock");
}

WriteResult FileLock::acquire(std::chrono::milliseconds wait) {
    if (m_held) return {};
    const fs::path path = besideFile(m_file);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const auto cannotCreate = [&](const std::string& reason) {
        return WriteResult{m_file.string() + ": cannot create the lock file " + path.string() + " (" + reason +
                           "), so the file was not changed"};
    };
    const auto noFolder = [&] { return WriteResult{m_file.string() + ": the folder " + folder.string() + " does not exist"}; };
    int openError = 0;
    const std::optional<QString> name = qtName(path, m_folder, openError);
    if (!name) return openError == ENOENT || openError == ENOTDIR ? noFolder() : cannotCreate(std::strerror(openError));
    auto lock = std::make_unique<QLockFile>(*name);
    // Only a lock whose process is gone is stale: a live holder keeps it
    // however long its change takes.
    lock->setStaleLockTime(0);
    // Short, varied pauses rather than QLockFile's doubling ones: a dozen
    // writers each holding the lock for a few milliseconds take turns quickly.
    std::minstd_rand random(std::random_device{}());
    std::uniform_int_distribution<int> pauseUs(1000, 8000);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    Untold untold;
    const auto fail = [&](WriteResult result) {
        release();
        return result;
    };
    const auto notALock = [&](const std::string& why) {
        return WriteResult{m_file.string() + ": the lock file " + path.string() + " cannot be used: " + why +
                           ". Remove it; the file was not changed"};
    };
    for (;;) {
        // Looked at before every try: QLockFile would open a named pipe to
        // read who holds it, and wait there for ever.
        if (const std::string why = notALockFile(path); !why.empty()) return fail(notALock(why));
        if (lock->tryLock(0)) break;
        const QLockFile::LockError error = lock->error();
        if (error != QLockFile::LockFailedError) {
            struct stat info {};
            if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return fail(noFolder());
            const int why = whyNoLockFile(path);
            return fail(cannotCreate(why != 0                                   ? std::strerror(why)
                                     : error == QLockFile::PermissionError ? std::strerror(EACCES)
                                                                              : "the reason is unknown"));
        }
        // A holder that cannot be told (an empty lock file left by a power
        // loss, one we may not read) may be a program that has just made the
        // file and not yet written into it; one that stays so all the wait is none.
        qint64 pid = 0;
        QString host, app;
        const bool told = lock->getLockInfo(&pid, &host, &app);
        if (!told && !untold.seen) {
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0) untold = {true, st.st_dev, st.st_ino};
        } else if (told) {
            untold = {};
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            if (!told && sameFile(path, untold)) {
                if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
                    return fail({m_file.string() + ": cannot remove the lock file " + path.string() +
                                 ", whose holder cannot be told (" + std::strerror(errno) + "), so the file was not changed"});
                }
                untold = {};
                if (lock->tryLock(0)) break;
            }
            const auto seconds = std::chrono::duration<double>(wait).count();
            // As printf's %g in the C locale: the text is English whatever the locale.
            char text[32];
            const std::string waited(text, std::to_chars(text, text + sizeof text, seconds, std::chars_format::general, 6).ptr);
            return fail({m_file.string() + ": the file is being changed by " + holderText(*lock) + "; gave up after " +
                         waited + " s. Try again; if that program is no longer running, delete " + path.string()});
        }
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
    }
    m_held = std::move(lock);
    return {};
}

void FileLock::release() {
    m_held.reset();  // QLockFile removes the file
    if (m_folder >= 0) ::close(m_folder);
    m_folder = -1;
}

}  // namespace quorlane
