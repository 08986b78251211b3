/*
 * Turns the settings files and clock folders a run was given into a list of named clocks, or into
 * one problem that stops the run. settingsFilesIn scans one folder for entries that are not
 * folders and are named *.ini in any letter case, and sorts them by file name. chooseClocks takes
 * the named files first, then each folder's files in the order the folders were given, and falls
 * back to chooseSettingsFile's pick when neither is given. clockName turns each path into the name
 * that tells the clocks' output apart. Whenever a ClockChoice built here carries a problem, its
 * clock list is empty.
 */
#include "clock_list.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "cli_options.h"

namespace quorlane {

namespace fs = std::filesystem;

namespace {

bool isSettingsFileName(const std::string& name) {
    // Four characters or fewer cannot hold a base name and .ini, and a leading dot marks a hidden
    // file; the extension is lowercased, so Studio.INI counts.
    if (name.size() <= 4 || name.front() == '.') return false;
    std::string extension = name.substr(name.size() - 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".ini";
}

}  // namespace

std::string clockName(const fs::path& file) {
    const std::string name = file.filename().string();
    return isSettingsFileName(name) ? name.substr(0, name.size() - 4) : name;
}

ClockChoice settingsFilesIn(const fs::path& folder) {
    ClockChoice choice;
    std::error_code ec;
    const fs::path whole = fs::absolute(folder, ec);
    // When the absolute path cannot be formed, the folder as given is scanned and named in
    // messages.
    const fs::path& shown = ec ? folder : whole;
    if (!fs::is_directory(shown, ec)) {
        choice.problem = shown.string() + ": " + (fs::exists(shown, ec) ? "not a folder" : "no such folder");
        return choice;
    }
    std::vector<fs::path> files;
    fs::directory_iterator it(shown, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        // A folder is no clock; anything else named *.ini is one, and one
        // that cannot be read (a dangling link, a FIFO) fails on its own, named.
        std::error_code typeError;
        // The type test has its own error code, so an entry whose type cannot be read does not end
        // the scan; is_directory then gives false and the entry is kept.
        if (isSettingsFileName(path.filename().string()) && !fs::is_directory(path, typeError)) files.push_back(path);
    }
    if (ec) {
        choice.problem = shown.string() + ": cannot be read (" + ec.message() + ")";
        return choice;
    }
    if (files.empty()) {
        choice.problem = "no settings files (*.ini) in " + shown.string();
        return choice;
    }
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    for (const fs::path& file : files)
        choice.clocks.push_back({clockName(file), {file, SettingsLocation::Source::Named}});
    return choice;
}

ClockChoice chooseClocks(const GlobalOptions& options, const SettingsPlaces& places) {
    ClockChoice choice;
    if (options.settings.empty() && options.clockFolders.empty()) {
        const SettingsLocation location = chooseSettingsFile(std::nullopt, places);
        choice.clocks.push_back({clockName(location.path), location});
        return choice;
    }
    for (const fs::path& file : options.settings) {
        const SettingsLocation location = chooseSettingsFile(file, places);
        choice.clocks.push_back({clockName(location.path), location});
    }
    for (const fs::path& folder : options.clockFolders) {
        ClockChoice inFolder = settingsFilesIn(folder);
        if (!inFolder.problem.empty()) return inFolder;
        choice.clocks.insert(choice.clocks.end(), inFolder.clocks.begin(), inFolder.clocks.end());
    }
    // Each clock is compared with every later one. The first clash found sets the problem, told
    // apart as one path given twice, one file reached by two paths, or two files with one base
    // name, such as /etc/studio.ini and a --clocks folder's studio.ini.
    for (auto a = choice.clocks.begin(); a != choice.clocks.end(); ++a) {
        const auto b = std::find_if(a + 1, choice.clocks.end(), [&](const ClockFile& c) { return c.name == a->name; });
        if (b == choice.clocks.end()) continue;
        const fs::path &first = a->location.path, &second = b->location.path;
        std::error_code ec;
        if (first == second) choice.problem = first.string() + " is named twice";
        else if (fs::equivalent(first, second, ec) && !ec)
            choice.problem = first.string() + " and " + second.string() + " are one file, named twice";
        else
            choice.problem = "two settings files make the clock '" + a->name + "': " + first.string() + " and " +
                             second.string() + "; give each clock a file name of its own";
        // No clocks are left, so no part of the run starts.
        choice.clocks.clear();
        return choice;
    }
    return choice;
}

}  // namespace quorlane
