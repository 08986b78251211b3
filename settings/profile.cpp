#include "profile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "city_record.h"
#include "ini_document.h"
#include "profile_lock.h"
#include "text_codec.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorlane {

namespace fs = std::filesystem;

namespace {

// What identifies one version of the file: a change by any program alters at
// least one of these (a rename gives a new inode, a write new times or size).
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedNs = 0, changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of `path`, or the errno that kept us from it (ENOENT = missing).
int stampOf(const fs::path& path, FileStamp& stamp) {
    stamp = {};
#ifdef _WIN32
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (!fs::exists(status)) return ENOENT;
    stamp.exists = true;
    stamp.size = fs::file_size(path, ec);
    const auto written = fs::last_write_time(path, ec);
    stamp.modifiedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::file_clock::to_sys(written).time_since_epoch())
                           .count();
    return ec ? ec.value() : 0;
#else
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    stamp.exists = true;
    stamp.device = std::uint64_t(st.st_dev);
    stamp.inode = std::uint64_t(st.st_ino);
    stamp.size = std::uint64_t(st.st_size);
    stamp.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    stamp.changedNs = std::int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return 0;
#endif
}

std::int64_t nowNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

// File times advance in ticks (a few ms; whole seconds on some file systems),
// so a change within the tick of our read may leave the stamp as it was. Such
// a "racy" parse is not trusted: the next read reads the file again.
bool isRacy(const FileStamp& stamp, std::int64_t readAtNs) {
    const bool coarse = stamp.modifiedNs % 1'000'000'000 == 0;
    const std::int64_t window = coarse ? 2'000'000'000 : 50'000'000;
    return readAtNs - stamp.modifiedNs < window || readAtNs - stamp.changedNs < window;
}

#ifndef _WIN32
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
#endif

// The file's bytes, or nothing with errno telling why.
std::optional<std::string> readAll(const fs::path& path) {
#ifdef _WIN32
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(bytes).str();
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // Read through a small buffer into a string sized from the file: every
    // byte of the string is written once (fresh memory is slow to touch on
    // some virtual machines, so it is not zeroed first).
    std::string bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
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
#endif
}

std::optional<std::string> refusal(std::string_view section, std::string_view key, std::string_view value) {
    const auto hasBreak = [](std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; };
    const auto hasEdgeBlank = [](std::string_view text) {
        return !text.empty() && (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' || text.back() == '\t');
    };
    if (section.empty()) return "the section name is empty";
    if (key.empty()) return "the key name is empty";
    if (hasBreak(section) || hasBreak(key) || hasBreak(value))
        return "a section name, key name or value cannot contain a line break";
    if (section.find(']') != std::string_view::npos) return "a section name cannot contain \"]\"";
    // The rest would be read back as another key, a comment or a section.
    if (key.find('=') != std::string_view::npos) return "a key name cannot contain \"=\"";
    if (key.front() == ';' || key.front() == '[') return "a key name cannot begin with \";\" or \"[\"";
    if (hasEdgeBlank(section) || hasEdgeBlank(key)) return "a section or key name cannot begin or end with a blank";
    if (!isValidUtf8(section) || !isValidUtf8(key) || !isValidUtf8(value)) return "the text is not valid UTF-8";
    return std::nullopt;
}

// The file's bytes with the stamp they belong to.
struct Snapshot {
    int error = 0;
    FileStamp stamp;
    bool racy = false;
    std::string bytes;
};

// Reads until the file holds still, so the stamp belongs to the bytes.
Snapshot readSnapshot(const fs::path& path, FileStamp stamp) {
    Snapshot snapshot;
    for (int attempt = 0;; ++attempt) {
        const std::int64_t readAt = nowNs();
        std::optional<std::string> bytes = readAll(path);
        const int readError = errno;
        FileStamp after;
        const int afterError = stampOf(path, after);
        if (!bytes || afterError != 0) {
            snapshot.error = afterError != 0 ? afterError : (readError != 0 ? readError : EIO);
            return snapshot;
        }
        if (after == stamp || attempt == 3) {
            snapshot.stamp = after;
            snapshot.racy = after != stamp || isRacy(after, readAt);
            snapshot.bytes = std::move(*bytes);
            return snapshot;
        }
        stamp = after;
    }
}

}  // namespace

struct Profile::Cache {
    FileStamp stamp;
    int error = 0;       // why the file could not be read (0: read, or missing)
    bool racy = false;   // the stamp alone cannot vouch for the bytes yet
    IniDocument document;
    FileEncoding encoding;
};

std::string FileEncoding::describe() const {
    std::string text = TextCodec::describe(codePage);
    switch (source) {
    case Source::Utf8: break;
    case Source::Named: text += ", named with --codepage"; break;
    case Source::Stored: text += ", named in the file"; break;
    case Source::Detected: text += ", detected"; break;
    }
    return text;
}

Profile::Profile(fs::path file, FileWriter writer) : m_path(std::move(file)), m_writer(std::move(writer)) {}

Profile::~Profile() { releaseLock(); }

namespace {

// A code page named by [File] CodePage that we can read, or 0.
int storedCodePage(const IniDocument& document) {
    const std::optional<std::string_view> value = document.find(kFileSection, kCodePageKey);
    const int page = value ? leadingNumber(*value) : 0;
    return page > 0 && TextCodec::forCodePage(page) ? page : 0;
}

}  // namespace

// Decides what the bytes are read as: UTF-8 when they are valid UTF-8 holding
// more than ASCII (or begin with a byte-order mark); else the code page named
// for this run, or in the file, or the one this run already read the file in,
// or the one detected. Plain ASCII is UTF-8 unless a code page is named, so a
// file shared with a Windows program set to that code page stays readable there.
std::unique_ptr<Profile::Cache> Profile::parse(std::string bytes, const Cache* previous) const {
    auto cache = std::make_unique<Cache>();
    const bool ascii = isAscii(bytes);
    const bool utf8 = ascii || isValidUtf8(bytes);
    if (utf8 && (!ascii || std::string_view(bytes).starts_with("\xEF\xBB\xBF"))) {
        cache->document = IniDocument(std::move(bytes), TextCodec::utf8());
        cache->encoding.utf8Text = true;
        return cache;
    }
    IniDocument provisional(std::move(bytes), ascii ? TextCodec::utf8() : TextCodec::forCodePage(1252));
    FileEncoding encoding;
    if (m_namedCodePage != 0) {
        encoding = {m_namedCodePage, FileEncoding::Source::Named};
    } else if (const int stored = storedCodePage(provisional)) {
        encoding = {stored, FileEncoding::Source::Stored};
    } else if (ascii) {
        encoding = {kUtf8CodePage, FileEncoding::Source::Utf8};
    } else if (previous && previous->encoding.codePage != kUtf8CodePage) {
        // The file keeps the code page this run found it in, whatever it holds now.
        encoding = previous->encoding;
    } else {
        encoding = {detectCodePage(provisional.bytes()), FileEncoding::Source::Detected};
    }
    if (ascii && encoding.codePage == kUtf8CodePage) encoding.source = FileEncoding::Source::Utf8;
    std::shared_ptr<const TextCodec> codec = TextCodec::forCodePage(encoding.codePage);
    if (codec.get() == &provisional.codec()) {
        cache->document = std::move(provisional);
    } else {
        cache->document = IniDocument(provisional.bytes(), std::move(codec));
    }
    cache->encoding = encoding;
    return cache;
}

const Profile::Cache& Profile::load(bool force) const {
    const bool check = force || !m_cache || m_mustCheck || (m_scopeDepth == 0 && m_freshness == Freshness::EveryRead);
    if (!check) return *m_cache;
    m_mustCheck = false;

    FileStamp stamp;
    const int statError = stampOf(m_path, stamp);
    const bool sameStamp = m_cache && m_cache->error == 0 && m_cache->stamp == stamp;
    if (sameStamp && !m_cache->racy) return *m_cache;

    std::unique_ptr<Cache> cache;
    if (statError == ENOENT) {
        cache = std::make_unique<Cache>();
        cache->stamp = stamp;
    } else if (statError != 0) {
        cache = std::make_unique<Cache>();
        cache->error = statError;
    } else {
        Snapshot snapshot = readSnapshot(m_path, stamp);
        if (snapshot.error != 0) {
            cache = std::make_unique<Cache>();
            cache->error = snapshot.error;
        } else if (m_cache && m_cache->error == 0 && m_cache->stamp.exists &&
                   snapshot.bytes == m_cache->document.bytes()) {
            // Touched or confirmed, but the same bytes: keep the parse.
            m_cache->stamp = snapshot.stamp;
            m_cache->racy = snapshot.racy;
            return *m_cache;
        } else {
            cache = parse(std::move(snapshot.bytes), m_cache.get());
            cache->stamp = snapshot.stamp;
            cache->racy = snapshot.racy;
        }
    }
    const bool changed = m_cache && (m_cache->error != cache->error || m_cache->stamp.exists != cache->stamp.exists ||
                                     m_cache->document.bytes() != cache->document.bytes());
    if (changed) ++m_outsideChanges;
    m_cache = std::move(cache);
    return *m_cache;
}

void Profile::refresh() {
    if (m_scopeDepth == 0) m_mustCheck = true;
}

Profile::Scope::Scope(const Profile& profile) : m_profile(profile) {
    if (m_profile.m_scopeDepth++ == 0) m_profile.m_mustCheck = true;
}

Profile::Scope::~Scope() { --m_profile.m_scopeDepth; }

bool Profile::exists() const {
    FileStamp stamp;
    return stampOf(m_path, stamp) == 0;
}

std::string Profile::readError() const {
    const Cache& cache = load();
    return cache.error == 0 ? std::string() : m_path.string() + ": " + std::strerror(cache.error);
}

void Profile::setCodePage(int codePage) {
    m_namedCodePage = codePage;
    m_cache.reset();  // read again in the code page now named
}

FileEncoding Profile::encoding() const { return load().encoding; }

void Profile::readAgain() {
    m_cache.reset();
    m_mustCheck = true;
}

std::optional<std::string> Profile::cannotHold(std::string_view text) const {
    const Cache& cache = load();
    std::string missing;
    if (cache.document.codec().encode(text, &missing)) return std::nullopt;
    return "The settings file " + m_path.string() + " is in " + cache.document.codec().name() +
           ", which has no character \"" + missing + "\", so it cannot be stored there.";
}

std::string Profile::GetProfileString(std::string_view section, std::string_view key, std::string_view def) const {
    const Cache& cache = load();
    const std::optional<std::string_view> value = cache.document.find(section, key);
    if (!value) return std::string(def);
    return cache.document.codec().decode(*value);
}

int Profile::GetProfileInt(std::string_view section, std::string_view key, int def) const {
    const std::optional<std::string_view> value = load().document.find(section, key);
    if (!value || value->empty()) return def;
    return leadingNumber(*value);
}

WriteResult Profile::WriteProfileString(std::string_view section, std::string_view key, std::string_view value) {
    return withHint(write(section, key, value));
}

WriteResult Profile::withHint(WriteResult result) const {
    const std::string tail = "\n" + m_failureHint;
    if (!result.ok() && !m_failureHint.empty() && !std::string_view(result.error).ends_with(tail)) result.error += tail;
    return result;
}

WriteResult Profile::write(std::string_view section, std::string_view key, std::string_view value) {
    if (std::optional<std::string> problem = refusal(section, key, value))
        return {m_path.string() + ": " + *problem};
    // A lone write is a change of its own; inside a Change the lock is held already.
    Change change(*this);
    if (!change) return change.result();
    // Another program may have written since we last looked, whatever the freshness.
    const Cache& cache = load(true);
    // Never replace a file we could not read: its content would be lost.
    if (cache.error != 0) return {m_path.string() + ": " + std::strerror(cache.error)};

    std::string missing;
    std::optional<std::string> bytes = cache.document.withValue(section, key, value, &missing);
    if (!bytes)
        return {m_path.string() + ": the file is in " + cache.document.codec().name() + ", which has no character \"" +
                missing + "\""};
    if (cache.stamp.exists && *bytes == cache.document.bytes()) return {};
    WriteResult result = m_writer(m_path, *bytes);
    if (!result) {
        m_cache.reset();
        return result;
    }
    // Keep the parse of what we wrote; marked racy, the next check still looks
    // at the bytes on disk, but needs no parse when they are ours.
    std::unique_ptr<Cache> written = parse(std::move(*bytes), m_cache.get());
    if (stampOf(m_path, written->stamp) == 0) {
        written->racy = true;
        m_cache = std::move(written);
    } else {
        m_cache.reset();
    }
    return result;
}

WriteResult Profile::WriteProfileInt(std::string_view section, std::string_view key, int value) {
    return WriteProfileString(section, key, std::to_string(value));
}

}  // namespace quorlane
