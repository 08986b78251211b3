#include "temp_settings.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quorlane::test {

namespace {

// Device commands record what they did in the history under the state
// folder: a test program run by hand (ctest sets a folder under the build
// tree) must not write into the user's own, nor into a service's.
struct TestStateFolder {
    TestStateFolder() {
        unsetenv("STATE_DIRECTORY");
        if (getenv("XDG_STATE_HOME")) return;
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("quorlane-test-state-" + std::to_string(getuid()));
        setenv("XDG_STATE_HOME", folder.c_str(), 1);
    }
} const kTestStateFolder;

}  // namespace

TempSettings::TempSettings() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorlane-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_dir = pattern;
}

TempSettings::TempSettings(const std::string& content) : TempSettings() { write(content); }

TempSettings::~TempSettings() {
    std::error_code ec;
    // A test may have made the folder read-only; make it writable so it can go.
    std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_dir, ec);
}

std::string TempSettings::read() const { return readFile(path()); }

void TempSettings::write(const std::string& content) const {
    std::ofstream out(path(), std::ios::binary | std::ios::trunc);
    out << content;
}

bool TempSettings::exists() const { return std::filesystem::exists(path()); }

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string fixture(const std::string& relativePath) {
    const std::filesystem::path path = std::filesystem::path(QUORLANE_FIXTURES) / relativePath;
    if (!std::filesystem::is_regular_file(path)) throw std::runtime_error("no fixture " + relativePath);
    return readFile(path);
}

}  // namespace quorlane::test
