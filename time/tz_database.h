#pragma once
// The compiled time-zone database the host's programs read, and its version.

#include <filesystem>
#include <string>

namespace quorlane {

// $TZDIR when it names a folder (as glibc reads it), else /usr/share/zoneinfo.
std::filesystem::path timeZoneDatabaseFolder();

// The database's release ("2025b"), from the "# version" line at the top of
// tzdata.zi in `folder`, or "unknown" when there is none.
std::string timeZoneDataVersion(const std::filesystem::path& folder = timeZoneDatabaseFolder());

}  // namespace quorlane
