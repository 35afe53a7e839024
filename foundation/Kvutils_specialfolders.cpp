// The XDG folders that stand for the system's special folders.

#include "Kvutils_win.h"

#include <cstdlib>
#include <fstream>

namespace {

std::string EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string HomeFolder()
{
    return WithoutTrailingSlashes(EnvironmentValue("HOME"));
}

// An XDG base folder from its variable, which counts only when it is absolute;
// otherwise HOME + fallBack.
std::string XdgBaseFolder(const char* variable, const char* fallBack)
{
    const std::string value = EnvironmentValue(variable);
    if (!value.empty() && value[0] == '/')
        return WithoutTrailingSlashes(value);
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + fallBack;
}

// One value of user-dirs.dirs: a double-quoted path that is absolute or starts with
// "$HOME", backslash escaping the next character. Empty when it is neither.
std::string UserDirValue(const std::string& quoted)
{
    if (quoted.size() < 2 || quoted.front() != '"')
        return {};
    std::string path;
    for (std::string::size_type i = 1; i < quoted.size() && quoted[i] != '"'; ++i) {
        if (quoted[i] == '\\' && i + 1 < quoted.size())
            ++i;
        path += quoted[i];
    }
    if (path.rfind("$HOME", 0) == 0) {
        const std::string home = HomeFolder();
        if (home.empty())
            return {};
        path = home + path.substr(5);
    }
    return path.empty() || path[0] != '/' ? std::string() : WithoutTrailingSlashes(path);
}

// The user's folder of a kind (XDG_DOCUMENTS_DIR, ...) from user-dirs.dirs, or
// HOME + fallBack when the file does not name it.
std::string XdgUserFolder(const std::string& key, const char* fallBack)
{
    const std::string config = XdgBaseFolder("XDG_CONFIG_HOME", "/.config");
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    std::string found;
    while (std::getline(file, line)) {
        if (line.rfind(key + "=", 0) == 0)
            found = UserDirValue(line.substr(key.size() + 1));
    }
    if (!found.empty())
        return found;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + fallBack;
}

} // namespace

std::string SpecialFolderPath(int folderNumber)
{
    switch (folderNumber) {
    case CSIDL_PERSONAL:
        return XdgUserFolder("XDG_DOCUMENTS_DIR", "/Documents");
    case CSIDL_MYPICTURES:
        return XdgUserFolder("XDG_PICTURES_DIR", "/Pictures");
    case CSIDL_PROFILE:
        return HomeFolder();
    case CSIDL_APPDATA:
        return XdgBaseFolder("XDG_CONFIG_HOME", "/.config");
    case CSIDL_COMMON_APPDATA:
    case CSIDL_LOCAL_APPDATA:
        return XdgBaseFolder("XDG_DATA_HOME", "/.local/share");
    default:
        // Start menu, favourites, system and program-files folders have no
        // counterpart here.
        return {};
    }
}
