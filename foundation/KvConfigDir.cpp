#include "KvConfigDir.h"

#include <cstdio>
#include <sys/stat.h>
#include <vector>

#include "KvFolderListing.h"
#include "KvLinePieces.h"
#include "KvRegularFile.h"
#include "Kvutils_mini.h"
#include "Kvutils_win.h"
#include "Kvutils_win_mini.h"

namespace {

const char* const kKeyFileName = "ConfigDir.ini";
const char* const kDefaultKeyFileName = "ConfigDir_Default.ini";
const char* const kProbeFileName = "/testing_configdir_writability.dat";
const char* const kPortableKey = "PORTABLE";
const char* const kConfigDirKey = "CONFIGDIR";

// Key-file lines lose trailing blanks and every control byte; shorter remains
// than this carry no entry.
constexpr unsigned char kKeyLineTrimLimit = 32;
constexpr std::size_t kShortestKeyLine = 3;

std::string WithTrailingSlash(std::string path)
{
    AddTrailingBackslash(path);
    return path;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    return WithTrailingSlash(folder) + name;
}

// The documents folder with the default sub-folder: the per-user home of the
// configuration, and the last resort when the chosen folder cannot be written.
std::string DocumentsConfigFolder(const std::string& defaultSubFolder)
{
    std::string folder = "%MYDOCUMENTS%";
    ExpandPathVariables(folder);
    AddTrailingBackslash(folder);
    return WithTrailingSlash(folder + defaultSubFolder);
}

// "ConfigDir.ini" rules the program as a whole; the shipped default is consulted
// only when the user has not put one there.
std::string KeyFilePath(const std::string& programFolder)
{
    const std::string userFile = programFolder + kKeyFileName;
    if (FileExistsPath(userFile.c_str()))
        return userFile;
    return programFolder + kDefaultKeyFileName;
}

bool IsPortableValue(const std::string& value)
{
    return value != "false" && value != "FALSE";
}

// The folder a CONFIGDIR value names, with a trailing "/", or "" when it names none.
std::string ConfiguredFolder(const std::string& rawValue, const std::string& programFolder,
                             const std::string& applicationName, const std::string& defaultSubFolder)
{
    // Every file call would cut such a value at its NUL byte and use another folder.
    if (HoldsNulByte(rawValue))
        return "";
    std::string folder = ExpandPathText(rawValue.c_str());
    if (folder == ".")
        folder = programFolder;
    else if (folder.size() > 1 && folder.compare(0, 2, "./") == 0)
        folder = programFolder + "/" + folder.substr(2);
    ReplaceAll(folder, "%EXEDIR%", programFolder);
    ReplaceAll(folder, "%APPDIR%", programFolder);
    if (folder.empty())
        return "";
    AddTrailingBackslash(folder);

    // A bare folder variable such as "%APPDATA%" means the program's own sub-folder
    // of it, not the shared folder itself.
    const bool endsInVariable = !rawValue.empty() && rawValue.back() == '%';
    const bool namesProgramFolder = rawValue.find("%EXEDIR%") != std::string::npos ||
                                    rawValue.find("%APPDIR%") != std::string::npos;
    if (endsInVariable && !namesProgramFolder && !applicationName.empty() &&
        folder.find(applicationName) == std::string::npos)
        folder = WithTrailingSlash(folder + defaultSubFolder);
    return folder;
}

bool IsRegularFileNotLink(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

bool IsVistaOrLater()
{
    return true;
}

bool ReadConfigDirKey(std::string keyFilePath, std::string key, std::string& value)
{
    value.clear();
    // A key file that is a FIFO or a link to a device would hang the start-up: only
    // a regular file is read, and only as far as its size.
    std::FILE* file = OpenRegularFile(keyFilePath, "rb");
    const long long size = OpenFileSize(file);
    if (file == nullptr || size < 0) {
        if (file != nullptr)
            std::fclose(file);
        return false;
    }
    KvLinePieceReader reader(file, size);
    std::string line;
    bool found = false;
    while (!found && reader.Next(line)) {
        CutTrailingBytesUpTo(line, kKeyLineTrimLimit);
        if (line.size() < kShortestKeyLine || line.compare(0, 2, "//") == 0)
            continue;
        std::string lineKey;
        PopFirstField(line, lineKey, '=');
        if (lineKey == key) {
            value = line;
            found = true;
        }
    }
    std::fclose(file);
    return found;
}

bool IsFolderWritable(std::string folder)
{
    const std::string probe = folder + kProbeFileName;
    // The probe is ours and is deleted at the end anyway: whatever stands at its name
    // goes first, and the probe is made new, so that a link there cannot have its
    // target emptied and a FIFO there cannot hold the start-up in its open.
    DeleteFileQuiet(probe);
    std::FILE* file = std::fopen(probe.c_str(), "wbx");
    if (file == nullptr)
        return false;
    std::fclose(file);
    DeleteFileQuiet(probe);
    return true;
}

bool KV_GetConfigDirectory(std::string baseFolder, std::string& configFolder, bool create,
                           std::string applicationName, std::string defaultSubFolder,
                           bool& portable)
{
    const std::string programFolder = WithTrailingSlash(baseFolder.empty() ? ProgramFolder() : baseFolder);
    portable = false;

    const std::string keyFile = KeyFilePath(programFolder);
    std::string value;
    if (ReadConfigDirKey(keyFile, kPortableKey, value) && IsPortableValue(value))
        portable = true;

    const std::string defaultFolder =
        (!portable && IsVistaOrLater()) ? DocumentsConfigFolder(defaultSubFolder) : programFolder;
    configFolder = defaultFolder;

    if (ReadConfigDirKey(keyFile, kConfigDirKey, value)) {
        const std::string configured =
            ConfiguredFolder(value, programFolder, applicationName, defaultSubFolder);
        if (!configured.empty())
            configFolder = configured;
    }

    if (!DirectoryExistsPath(configFolder.c_str()) && create) {
        ForceDirectoryPath(configFolder);
        if (!DirectoryExistsPath(configFolder.c_str()))
            configFolder = defaultFolder;
    }

    AddTrailingBackslash(configFolder);
    if (IsFolderWritable(configFolder))
        return true;

    configFolder = DocumentsConfigFolder(defaultSubFolder);
    return IsFolderWritable(configFolder);
}

bool CopySettingsFileToConfigDir(std::string sourceFolder, std::string fileName,
                                 std::string destFolder, bool create)
{
    sourceFolder = WithTrailingSlash(sourceFolder.empty() ? ProgramFolder() : sourceFolder);
    const std::string sourcePath = sourceFolder + fileName;
    destFolder = WithTrailingSlash(destFolder);

    bool result = true;
    if (!FileExistsPath(sourcePath.c_str()) || destFolder == sourceFolder) {
        result = true;
    } else if (!DirectoryExistsPath(destFolder.c_str()) &&
               !(create && ForceDirectoryPath(destFolder) && DirectoryExistsPath(destFolder.c_str()))) {
        result = false;
    } else if (!FileExistsPath((destFolder + fileName).c_str())) {
        result = CopyFilePath(sourcePath, destFolder + fileName);
    }
    RemoveVirtualStoreCopy(sourcePath);
    return result;
}

bool EnsureFolderFromTemplate(std::string subFolder, std::string destRoot, std::string templateRoot)
{
    const std::string destination = JoinPath(destRoot, subFolder);
    if (DirectoryExistsPath(destination.c_str()))
        return true;
    ForceDirectoryPath(destination);
    if (!DirectoryExistsPath(destination.c_str()))
        return false;
    if (!templateRoot.empty()) {
        const std::string templateFolder = JoinPath(templateRoot, subFolder);
        if (DirectoryExistsPath(templateFolder.c_str()))
            CopyFolderTree(templateFolder, destination);
    }
    return true;
}

void CopyFolderTree(std::string sourceFolder, std::string destFolder)
{
    std::vector<KvFolderEntry> entries;
    ListFolderEntries(sourceFolder, "*.*", entries);
    for (const KvFolderEntry& entry : entries) {
        const std::string source = JoinPath(sourceFolder, entry.name);
        const std::string target = JoinPath(destFolder, entry.name);
        if (entry.isFolder) {
            // A linked folder could lead out of the template, or back into it.
            if (!entry.isLink)
                EnsureFolderFromTemplate("", target, source);
        } else if (IsRegularFileNotLink(source) && !FileExistsPath(target.c_str())) {
            CopyFilePath(source, target);
        }
    }
}

bool RemoveVirtualStoreCopy(std::string)
{
    return false;
}
