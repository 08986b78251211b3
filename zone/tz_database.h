#pragma once
// The system's time-zone database: a folder of compiled zone files, one per
// name ("Europe/Paris", links such as "US/Eastern" included). It is
// /usr/share/zoneinfo unless TZDIR names another folder, as the C library
// has it, so an operator or a test can point the program at another one.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tzif.h"
#include "zone_folder.h"

namespace quorlane {

struct LoadedZone {
    std::filesystem::path path;  // the file read
    std::optional<TzifZone> zone;
    std::string error;  // why the name is not a zone of this database, naming where it looked
};

class TimeZoneDatabase {
public:
    explicit TimeZoneDatabase(std::filesystem::path root) : m_root(std::move(root)) {}

    // $TZDIR when it is an absolute path, else /usr/share/zoneinfo; read at
    // each call, so a change of the variable takes effect at once.
    static TimeZoneDatabase system();

    const std::filesystem::path& root() const { return m_root; }

    // Every zone name, links included, sorted: the compiled files below the
    // root, without the posix/ and right/ copies of the whole database and
    // without localtime and posixrules, which are not zones of their own.
    std::vector<std::string> names() const;

    // The zone a name stands for. Any compiled file of the database loads
    // (posix/ and right/ names too); a name is a relative path without "."
    // or ".." parts. A zone is parsed once per process and kept while its
    // file stays the same (inode, size and times), so asking again costs a
    // stat(); an updated database is read again at the next call.
    LoadedZone load(std::string_view name) const;

private:
    std::filesystem::path m_root;
};

}  // namespace quorlane
