#include "settings_location.h"

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quorlane {

namespace fs = std::filesystem;

namespace {

// Why an existing file cannot be read, or empty.
std::string readProblem(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::strerror(errno);
    char byte;
    const ssize_t n = ::read(fd, &byte, 1);
    const int error = errno;
    ::close(fd);
    return n < 0 ? std::strerror(error) : std::string();
}

// Creates the folders the file will live in that do not exist yet. New ones
// are private to the user, as the desktop's configuration folders are.
WriteResult createFolderFor(const fs::path& file) {
    const fs::path folder = file.parent_path();
    if (folder.empty()) return {};
    std::vector<fs::path> missing;
    for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
        struct stat info {};
        if (::stat(p.c_str(), &info) == 0) break;
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
            return {file.string() + ": cannot create the folder " + it->string() + " (" + std::strerror(errno) + ")"};
    }
    return {};
}

}  // namespace

fs::path toFilesystemPath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

SettingsPlaces SettingsPlaces::ofThisProgram() {
    return {toFilesystemPath(QCoreApplication::applicationDirPath()), perUserSettingsFile()};
}

fs::path perUserSettingsFile() {
    // The generic folder, not the application's own: the window and the
    // command line are two programs sharing one file.
    // Taken as bytes, not through Qt, so a folder named in any encoding serves.
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return fs::path(config) / "quorlane" / "Setting.ini";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* user = ::getpwuid(::geteuid());
        home = user && user->pw_dir && user->pw_dir[0] == '/' ? user->pw_dir : nullptr;
    }
    if (!home) return {};
    return fs::path(home) / ".config" / "quorlane" / "Setting.ini";
}

static std::string noHomeProblem() {
    return "There is no home folder for the per-user settings file (HOME is not set, or not a whole path).";
}

SettingsLocation chooseSettingsFile(const std::optional<fs::path>& named, const SettingsPlaces& places) {
    if (named) {
        // Said and shown as a whole path: a window's working folder is nowhere to be seen.
        std::error_code ec;
        const fs::path whole = fs::absolute(*named, ec);
        return {ec ? *named : whole, SettingsLocation::Source::Named};
    }
    const fs::path beside = places.programDir / "Setting.ini";
    std::error_code ec;
    if (fs::exists(beside, ec)) return {beside, SettingsLocation::Source::BesideProgram};
    return {places.perUserFile, SettingsLocation::Source::PerUser};
}

void SettingsLocation::prepare(Profile& profile) const {
    if (source == Source::PerUser && path.empty()) {
        profile.setBeforeChange([] { return WriteResult{noHomeProblem()}; });
    } else if (source == Source::PerUser) {
        // The folder is made before the change takes its lock, which lives
        // beside the file. A link in the file's place needs none made: the
        // file is made where it points, whose folder must exist.
        profile.setBeforeChange([file = path] {
            struct stat st {};
            return ::lstat(file.c_str(), &st) == 0 ? WriteResult{} : createFolderFor(file);
        });
    }
    profile.setFailureHint(kOtherSettingsFileHint);
}

std::string settingsFileProblem(const SettingsLocation& location) {
    const fs::path& path = location.path;
    if (location.source == SettingsLocation::Source::PerUser && path.empty()) return noHomeProblem();
    // Told from the file's type alone: a FIFO or device is never opened.
    if (const std::string problem = settingsPathProblem(path); !problem.empty()) return path.string() + ": " + problem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::exists(status)) {
        const std::string why = readProblem(path);
        return why.empty() ? std::string() : path.string() + ": cannot be read (" + why + ")";
    }
    if (ec && ec != std::errc::no_such_file_or_directory)
        return path.string() + ": cannot be read (" + ec.message() + ")";
    if (location.source == SettingsLocation::Source::PerUser) return {};
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec)) return path.string() + ": the folder " + folder.string() + " does not exist";
    return {};
}

std::string settingsHelpText(const SettingsLocation& inUse, int codePage) {
    std::error_code ec;
    std::string file = inUse.path.string();
    if (inUse.path.empty()) {
        file = "none (no home folder; name one with --settings FILE)";
    } else if (!fs::exists(inUse.path, ec)) {
        file += " (not created yet)";
    } else {
        Profile profile(inUse.path);
        profile.setCodePage(codePage);
        if (profile.readError().empty()) file += " (" + profile.encoding().describe() + ")";
    }
    return "Settings file: the one --settings FILE names; else Setting.ini beside this\n"
           "program when it exists; else the per-user file $XDG_CONFIG_HOME/quorlane/Setting.ini\n"
           "(normally ~/.config/quorlane/Setting.ini), whose folder is made on the first change.\n"
           "Its text is read in the code page --codepage N names, else the one [File] CodePage\n"
           "names, else as UTF-8 when it is valid UTF-8, else in the Windows code page its city\n"
           "names fit best; when they do not tell it for sure, that is said, and no name beyond\n"
           "ASCII is written until the code page is named. UTF-16 is read and written as UTF-16.\n"
           "Settings file in use: " + file + "\n";
}

}  // namespace quorlane
