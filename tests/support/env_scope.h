#pragma once
// Sets (or unsets) one environment variable for a scope and restores it afterwards.

#include <stdlib.h>

#include <optional>
#include <string>

namespace quorlane::test {

class EnvScope {
public:
    // `value` null: the variable is unset for the scope.
    EnvScope(const char* name, const char* value) : m_name(name) {
        if (const char* old = getenv(name)) m_old = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvScope() {
        if (m_old) setenv(m_name.c_str(), m_old->c_str(), 1);
        else unsetenv(m_name.c_str());
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

}  // namespace quorlane::test
