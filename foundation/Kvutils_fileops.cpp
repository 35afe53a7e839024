// Files and folders on disk: existence, deleting, copying, appending and creating
// folder paths level by level.

#include "KvRegularFile.h"
#include "Kvutils.h"
#include "Kvutils_mini.h"
#include "Kvutils_win.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kAppendChunkSize = 2054;

// unlink, not remove: remove would also take away an empty folder, and these
// functions delete files only.
bool DeleteFileOnly(const char* path)
{
    return path != nullptr && *path != '\0' && ::unlink(path) == 0;
}

bool CreateOneFolderLevel(const std::string& folder)
{
    if (::mkdir(folder.c_str(), 0777) == 0)
        return true;
    // Someone else may have made it in the meantime; that is as good.
    return errno == EEXIST && DirectoryExistsPath(folder.c_str());
}

} // namespace

bool DeleteFileIfPresent(const char* path)
{
    return DeleteFileOnly(path);
}

bool DeleteFileChecked(const char* path)
{
    return DeleteFileOnly(path);
}

bool DeleteFileQuiet(const std::string& path)
{
    return DeleteFileOnly(path.c_str());
}

bool DirectoryExistsPath(const char* path)
{
    if (path == nullptr || *path == '\0')
        return false;
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool CopyFilePath(const std::string& sourcePath, const std::string& targetPath)
{
    std::error_code error;
    return std::filesystem::copy_file(sourcePath, targetPath,
                                      std::filesystem::copy_options::overwrite_existing, error)
        && !error;
}

bool ForceDirectoryPath(const std::string& path)
{
    // An absolute path starts at the root, which always exists.
    std::string built = !path.empty() && path[0] == '/' ? "/" : "";
    std::string_view rest = path;
    std::string_view element;
    while (TakeFirstField(rest, element, '/')) {
        if (element.empty())
            continue;
        built.append(element);
        built += '/';
        if (!DirectoryExistsPath(built.c_str()) && !CreateOneFolderLevel(built))
            return false;
    }
    return true;
}

bool AppendFileContents(const char* sourcePath, const char* targetPath)
{
    if (sourcePath == nullptr || targetPath == nullptr)
        return false;
    // Regular files only: a FIFO in place of either would block the copy for good.
    std::FILE* source = OpenRegularFile(sourcePath, "rb");
    if (source == nullptr)
        return false;
    const long long size = OpenFileSize(source);
    std::FILE* target = OpenRegularFile(targetPath, "a+b");
    if (target == nullptr) {
        std::fclose(source);
        return false;
    }
    char chunk[kAppendChunkSize];
    long long total = 0;
    std::size_t got = 0;
    while (total < size &&
           (got = std::fread(chunk, 1, std::min<long long>(sizeof chunk, size - total), source)) > 0) {
        const std::size_t written = std::fwrite(chunk, 1, got, target);
        total += static_cast<long long>(written);
        if (written < got)
            break;
    }
    std::fclose(source);
    // Buffered bytes reach the disk only at the close; a failed close lost them.
    const bool closed = std::fclose(target) == 0;
    return closed && size >= 0 && total == size;
}
