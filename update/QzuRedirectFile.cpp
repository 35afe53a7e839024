// The redirect file that tells the external updater where the program is installed.

#include "Kvutils_qzu.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "Kvutils_mini.h"
#include "Kvutils_win.h"

namespace {

const char* const UpdaterDataSubFolder = "/Corvandel/QzUpdater/";
const char* const RedirectSubFolder = "RedirectFiles/";

// Writes through a temporary file beside the target, so a failed write never
// leaves a cut file where the updater looks.
bool WriteFileReplacing(const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    // Whatever stands at the temporary name (a file left by a killed start, or a
    // planted link) is removed, not written through, and the file is made new: a
    // link there would otherwise have its target overwritten.
    ::unlink(temporary.c_str());
    const int handle = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (handle < 0)
        return false;
    std::FILE* file = ::fdopen(handle, "wb");
    if (file == nullptr) {
        ::close(handle);
        ::unlink(temporary.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

std::string UpdaterRedirectFolder()
{
    // Expanded on its own first: with no data folder (no HOME) the rest of the path
    // would stand at the root or below the current folder.
    std::string dataFolder = "%COMMONAPPDATA%";
    ExpandPathVariables(dataFolder);
    if (dataFolder.empty() || dataFolder[0] != '/' || dataFolder.find('%') != std::string::npos)
        return {};
    StripTrailingSlash(dataFolder);
    return dataFolder + UpdaterDataSubFolder + RedirectSubFolder;
}

bool WriteUpdaterRedirectFile(std::string name, std::string programFolder)
{
    const std::string folder = UpdaterRedirectFolder();
    if (folder.empty())
        return false;
    StripTrailingSlash(programFolder);
    if (!ForceDirectoryPath(folder))
        return false;
    return WriteFileReplacing(folder + name + ".qzupdateredirect", programFolder);
}
