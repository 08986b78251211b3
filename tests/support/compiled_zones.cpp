/*
 * Compiles zic sources into a zoneinfo folder kept for one test, and swaps environment variables
 * for a scope. CompiledZones writes each source to zones.src beside the folder and runs zic into
 * it, so a later compile overwrites zones in place. ScopedEnv saves a variable's old value when
 * built and restores or unsets it when destroyed.
 */
#include "compiled_zones.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quorlane::test {

namespace fs = std::filesystem;

std::string zicPath() {
    // The first executable candidate wins; otherwise the bare name leaves the search to the
    // shell's PATH.
    for (const char* candidate : {"/usr/sbin/zic", "/usr/bin/zic", "/sbin/zic", "/bin/zic"})
        if (::access(candidate, X_OK) == 0) return candidate;
    return "zic";
}

CompiledZones::CompiledZones(const std::string& source, const std::string& zicOptions) : m_dir(m_temp.dir() / "zoneinfo") {
    fs::create_directories(m_dir);
    compile(source, zicOptions);
}

void CompiledZones::compile(const std::string& source, const std::string& zicOptions) const {
    const fs::path input = m_temp.dir() / "zones.src";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out << source;
    }
    // The folder names come from mkdtemp: no quoting needed beyond the plain quotes.
    const std::string command =
        zicPath() + " " + zicOptions + " -d '" + m_dir.string() + "' '" + input.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    // std::system gives -1 when no shell could start; a signal or a nonzero zic exit also fails,
    // and 2>&1 sends zic's complaints to standard output.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("zic failed: " + command);
}

std::string CompiledZones::bytes(const std::string& name) const {
    std::ifstream in(m_dir / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (m_old) ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else ::unsetenv(m_name.c_str());
}

}  // namespace quorlane::test
