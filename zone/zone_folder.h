#pragma once
// Where the host's compiled time-zone database is, and which release it is.

#include <filesystem>
#include <string>

namespace quorlane {

inline constexpr const char* kSystemZoneFolder = "/usr/share/zoneinfo";

// $TZDIR when it is an absolute path, as the C library reads it, else
// /usr/share/zoneinfo; read at each call, so a change takes effect at once.
std::filesystem::path timeZoneFolder();

// The database's release ("2025b"), from the "# version" line at the top of
// tzdata.zi in `folder`, or "unknown" when there is none.
std::string timeZoneDataVersion(const std::filesystem::path& folder = timeZoneFolder());

}  // namespace quorlane
