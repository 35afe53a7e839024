// The folder of the running program file.

#include "Kvutils_win_mini.h"

#include <mutex>
#include <unistd.h>

namespace {

std::mutex& OverrideMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& OverrideFolder()
{
    static std::string folder;
    return folder;
}

// readlink writes no terminating NUL, and a result that fills the whole buffer may be cut short,
// so that case gives empty text, as a failed read does.
std::string RunningProgramFile()
{
    std::string buffer(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
        return {};
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

// The program file's folder without a trailing "/"; the root is "/" itself.
std::string FolderOfProgram()
{
    {
        // A non-empty override set for tests wins over the real program path and is copied out
        // while the lock is held.
        std::lock_guard<std::mutex> lock(OverrideMutex());
        if (!OverrideFolder().empty())
            return OverrideFolder();
    }
    const std::string file = RunningProgramFile();
    const auto slash = file.rfind('/');
    if (slash == std::string::npos)
        return {};
    // A program in "/" itself gives "/", and text with no slash gives empty text.
    return slash == 0 ? "/" : file.substr(0, slash);
}

} // namespace

std::string ProgramFolder(const char* subPath)
{
    std::string folder = FolderOfProgram();
    if (subPath != nullptr && *subPath != '\0') {
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        folder += subPath;
    }
    // The result ends with "/" unless it is empty: "/opt/app" with "data" gives "/opt/app/data/".
    AddTrailingBackslash(folder);
    return folder;
}

void SetCurrentDirToProgramFolder(const char* subPath)
{
    const std::string folder = ProgramFolder(subPath);
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
        // Not reported: the callers carry on in whatever folder is current.
    }
}

void OverrideProgramFolderForTesting(const std::string& folder)
{
    std::string normalized = folder;
    // A lone "/" is kept, and empty text clears the override.
    while (normalized.size() > 1 && normalized.back() == '/')
        normalized.pop_back();
    std::lock_guard<std::mutex> lock(OverrideMutex());
    OverrideFolder() = normalized;
}
