/*
 * Finds the folder of the compiled time-zone database and reads the release tag from that folder's
 * tzdata.zi.
 */
#include "zone_folder.h"

#include <cstdlib>
#include <fstream>

namespace quorlane {

namespace fs = std::filesystem;

fs::path timeZoneFolder() {
    const char* dir = std::getenv("TZDIR");
    // A relative or empty TZDIR is ignored in favour of the system folder.
    return dir && dir[0] == '/' ? fs::path(dir) : fs::path(kSystemZoneFolder);
}

std::string timeZoneDataVersion(const fs::path& folder) {
    std::ifstream in(folder / "tzdata.zi");
    std::string line;
    // The version line comes first; a few lines are enough to find it.
    for (int i = 0; i < 5 && std::getline(in, line); ++i) {
        constexpr std::string_view kTag = "# version ";
        if (line.compare(0, kTag.size(), kTag) != 0) continue;
        std::string version = line.substr(kTag.size());
        while (!version.empty() && (version.back() == '\r' || version.back() == ' ')) version.pop_back();
        if (!version.empty()) return version;
    }
    return "unknown";
}

}  // namespace quorlane
