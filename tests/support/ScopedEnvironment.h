#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

// Sets or unsets environment variables for one test and restores every one of them
// as it was when the object goes.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    void set(const std::string& name, const std::string& value)
    {
        remember(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    void unset(const std::string& name)
    {
        remember(name);
        ::unsetenv(name.c_str());
    }

    // A user without a configuration yet: home (ending in "/") and its default
    // folders, and no documents folder of their own.
    void useFreshHome(const std::string& home)
    {
        set("HOME", home);
        set("XDG_CONFIG_HOME", home + ".config");
        set("XDG_DATA_HOME", home + ".local/share");
        unset("XDG_DOCUMENTS_DIR");
    }

private:
    void remember(const std::string& name)
    {
        if (m_saved.count(name) != 0)
            return;
        const char* value = std::getenv(name.c_str());
        m_saved[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }

    std::map<std::string, std::optional<std::string>> m_saved;
};
