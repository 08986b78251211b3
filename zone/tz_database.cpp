#include "tz_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include "file_snapshot.h"

namespace quorlane {

namespace {

namespace fs = std::filesystem;

// Compiled zones are a few kilobytes; anything far larger is no zone.
constexpr off_t kLargestZoneFile = 4 << 20;

// "Europe/Paris": relative, no empty, "." or ".." parts (the name never
// leaves the database's folder), no control characters.
bool plausibleName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    if (std::any_of(name.begin(), name.end(), [](char c) { return (unsigned char)c < 0x20 || c == 0x7f; })) return false;
    std::size_t begin = 0;
    while (begin <= name.size()) {
        const std::size_t end = std::min(name.find('/', begin), name.size());
        const std::string_view part = name.substr(begin, end - begin);
        if (part.empty() || part == "." || part == "..") return false;
        begin = end + 1;
    }
    return true;
}

bool startsAsTzif(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, sizeof magic) && std::string_view(magic, sizeof magic) == "TZif";
}

struct FileRead {
    std::string bytes;
    bool missing = false;
    std::string problem;  // set when nothing was read, unless missing
};

// Zones parsed once and kept while their files stay as they were: the
// preview asks for every zone city's zone each second, and a stat() is far
// cheaper than reading and parsing the file again. A zone file replaced by an
// update of the database has another stamp (inode, size or times).
class ParsedZones {
public:
    std::shared_ptr<const TzifZone> find(const std::string& path, const FileStamp& stamp) {
        if (stamp.type != S_IFREG) return nullptr;
        std::lock_guard lock(m_mutex);
        const auto it = m_zones.find(path);
        if (it == m_zones.end() || !(it->second.stamp == stamp)) return nullptr;
        return it->second.zone;
    }
    void keep(const std::string& path, const FileStamp& stamp, std::shared_ptr<const TzifZone> zone) {
        std::lock_guard lock(m_mutex);
        // A whole database is a few hundred zones; a folder pointed at by
        // TZDIR in turn by a test must not grow this without end.
        if (m_zones.size() >= kMostZones) m_zones.clear();
        m_zones[path] = Entry{stamp, std::move(zone)};
    }

private:
    static constexpr std::size_t kMostZones = 2048;
    struct Entry {
        FileStamp stamp;
        std::shared_ptr<const TzifZone> zone;
    };
    std::mutex m_mutex;
    std::map<std::string, Entry> m_zones;
};

ParsedZones& parsedZones() {
    static ParsedZones zones;
    return zones;
}

// Not blocking on a FIFO, not reading a device without end.
FileRead readZoneFile(const fs::path& path) {
    FileRead r;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) r.missing = true;
        else r.problem = "cannot read " + path.string() + ": " + std::strerror(errno);
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        r.problem = "cannot read " + path.string() + ": " + std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        r.problem = path.string() + " is a folder of zones, not a zone";
    } else if (!S_ISREG(st.st_mode) || st.st_size > kLargestZoneFile) {
        r.problem = path.string() + " is not compiled time-zone data";
    } else {
        r.bytes.resize(std::size_t(st.st_size));
        std::size_t done = 0;
        while (done < r.bytes.size()) {
            const ssize_t n = ::read(fd, r.bytes.data() + done, r.bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                r.problem = "cannot read " + path.string() + ": " + std::strerror(errno);
                break;
            }
            if (n == 0) break;
            done += std::size_t(n);
        }
        r.bytes.resize(done);
    }
    ::close(fd);
    return r;
}

}  // namespace

TimeZoneDatabase TimeZoneDatabase::system() { return TimeZoneDatabase(timeZoneFolder()); }

std::vector<std::string> TimeZoneDatabase::names() const {
    std::vector<std::string> result;
    std::error_code ec;
    fs::recursive_directory_iterator it(m_root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path relative = it->path().lexically_relative(m_root);
        const std::string name = relative.generic_string();
        if (it.depth() == 0 && (name == "posix" || name == "right" || name == "localtime" || name == "posixrules")) {
            it.disable_recursion_pending();
            continue;
        }
        std::error_code fileError;
        if (!it->is_regular_file(fileError) || !startsAsTzif(it->path())) continue;
        result.push_back(name);
    }
    std::sort(result.begin(), result.end());
    return result;
}

LoadedZone TimeZoneDatabase::load(std::string_view name) const {
    LoadedZone loaded;
    const std::string refused = "\"" + std::string(name) + "\" is not a time zone known to this system: ";
    if (!plausibleName(name)) {
        loaded.error = refused + "a zone's name is a path inside " + m_root.string() + ", such as Europe/Paris.";
        return loaded;
    }
    const fs::path path = m_root / fs::path(std::string(name));
    loaded.path = path;
    // The stamp is taken before the read: a file changed meanwhile has another
    // stamp at the next call, and is read again then.
    FileStamp stamp;
    const bool stamped = stampOf(path, stamp) == 0;
    if (std::shared_ptr<const TzifZone> kept = stamped ? parsedZones().find(path.string(), stamp) : nullptr) {
        loaded.zone = *kept;
        return loaded;
    }
    FileRead file = readZoneFile(path);
    if (!file.problem.empty()) {
        loaded.error = refused + file.problem + ".";
        return loaded;
    }
    if (file.missing) {
        std::error_code ec;
        loaded.error = refused + (fs::is_directory(m_root, ec) ? "there is no such file in " + m_root.string()
                                                                : "the folder " + m_root.string() + " does not exist") +
                       ".";
        return loaded;
    }
    TzifZone::Parsed parsed = TzifZone::parse(file.bytes);
    if (!parsed.zone) {
        loaded.error = refused + path.string() + " is " + parsed.error + ".";
        return loaded;
    }
    // Kept only when the file was read whole: a read cut short by a change
    // underneath is read again next time.
    if (stamped && file.bytes.size() == stamp.size) {
        parsedZones().keep(path.string(), stamp, std::make_shared<const TzifZone>(*parsed.zone));
    }
    loaded.zone = std::move(parsed.zone);
    return loaded;
}

}  // namespace quorlane
