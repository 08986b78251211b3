#pragma once
// A time-zone database made for one test: zone sources compiled with zic
// into a temporary folder, which TZDIR can name for the code under test.

#include <filesystem>
#include <optional>
#include <string>

#include "temp_settings.h"

namespace quorlane::test {

class CompiledZones {
public:
    // Compiles `source` (zic's input language) into a fresh folder; `zicOptions`
    // go before the source file ("-b slim", "-L leaps"). Throws when zic fails.
    explicit CompiledZones(const std::string& source, const std::string& zicOptions = "-b fat");

    const std::filesystem::path& dir() const { return m_dir; }
    // Compiles more into the same folder (a changed rule replaces its zones).
    void compile(const std::string& source, const std::string& zicOptions = "-b fat") const;
    // The bytes of one compiled zone.
    std::string bytes(const std::string& name) const;

private:
    TempSettings m_temp;
    std::filesystem::path m_dir;
};

// Sets an environment variable for the lifetime of the object (unsets it
// with nullopt), and puts back what it was.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Where zic is (it lives in an administrator's folder that is not always on PATH).
std::string zicPath();

}  // namespace quorlane::test
