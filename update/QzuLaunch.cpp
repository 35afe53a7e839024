// The one entry of the update check: the external updater when it is installed,
// else the program's own check.

#include "Kvutils_qzu.h"

#include <sys/stat.h>
#include <unistd.h>

#include "Kvutils_commandparse.h"
#include "Kvutils_mini.h"
#include "Kvutils_win_mini.h"
#include "Kvutils_winvsbcb.h"

// The page offered in the built-in check's notice when the external updater is suggested.
const char* const QzUpdaterWebPage = "https://morvanta.example.org/qzupdater/";

namespace {

// The machine-wide uninstall entry whose InstallLocation value names the updater's folder.
const char* const UpdaterInstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QzUpdater_is1";
// Tried in this order: the first name is looked for in every place before the second name is tried
// anywhere.
const char* const UpdaterNames[] = {"QzUppdater.exe", "qzupdater.exe"};

// An empty or "." folder means the program's own folder and ".." its parent; any other folder is
// kept as given, only without its trailing slash.
std::string NormalizedScanFolder(std::string scanFolder)
{
    StripTrailingSlash(scanFolder);
    if (scanFolder.empty() || scanFolder == ".")
        scanFolder = ProgramFolder();
    if (scanFolder == "..")
        scanFolder = ParentFolder(ProgramFolder());
    return scanFolder;
}

// Title "a" stands for the default title; any other text, empty included, passes unchanged. For
// example "a" with name "Foo" gives "Update Check for: Foo".
std::string CheckTitle(std::string title, const std::string& name)
{
    if (title != "a")
        return title;
    title = "Update Check";
    if (!name.empty())
        title += " for: " + name;
    return title;
}

} // namespace

// Search order: updaterFolder taken as the program file itself, then the file inside it, then the
// registered install location, then the scan folder; empty when none exists. The install location
// is joined to the name with no separator added.
std::string FindUpdaterProgramNamed(std::string scanFolder, std::string updaterFolder, std::string fileName)
{
    if (!updaterFolder.empty()) {
        if (FileExistsPath(updaterFolder.c_str()))
            return updaterFolder;
        const std::string inFolder = updaterFolder + "/" + fileName;
        if (FileExistsPath(inFolder.c_str()))
            return inFolder;
    }
    const std::string installLocation = ReadMachineRegistryString(UpdaterInstallKey, "InstallLocation");
    if (!installLocation.empty()) {
        const std::string installed = installLocation + fileName;
        if (FileExistsPath(installed.c_str()))
            return installed;
    }
    if (scanFolder.empty())
        return {};
    const std::string inScanFolder = scanFolder + "/" + fileName;
    return FileExistsPath(inScanFolder.c_str()) ? inScanFolder : std::string();
}

std::string FindUpdaterProgram(std::string scanFolder, std::string updaterFolder)
{
    for (const char* fileName : UpdaterNames) {
        std::string found = FindUpdaterProgramNamed(scanFolder, updaterFolder, fileName);
        if (!found.empty())
            return found;
    }
    return {};
}

// The flags followed by the updater's check options, the folder quoted as one word: flags
// "-silenterror" and folder /opt/app give -silenterror -check -closexits "-scandir=/opt/app". This
// string also becomes the built-in check's flag string.
std::string UpdaterCommandLine(const std::string& flags, const std::string& scanFolder)
{
    std::string commandLine = flags;
    if (!commandLine.empty())
        commandLine += ' ';
    return commandLine + "-check -closexits \"-scandir=" + scanFolder + "\"";
}

// The same options as separate arguments for StartUpdater, so the folder needs no quotes.
std::vector<std::string> UpdaterArguments(const std::string& flags, const std::string& scanFolder)
{
    std::vector<std::string> arguments = SplitCommandLine(flags);
    arguments.insert(arguments.end(), {"-check", "-closexits", "-scandir=" + scanFolder});
    return arguments;
}

// True only for an existing regular file this process may execute; a folder, a missing path or a
// file without execute permission fails.
bool IsExecutableFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Returns true only when the external updater was started; false means the built-in check ran on
// this thread. The updater is searched with the scan folder as the caller gave it, before it is
// normalized.
bool LaunchUpdateCheck(std::string name, TUpdateCheckHost& host, std::string scanFolder, std::string updaterFolder,
                       std::string flags, std::string title, bool forceBuiltIn)
{
    std::string updater = FindUpdaterProgram(scanFolder, updaterFolder);
    scanFolder = NormalizedScanFolder(scanFolder);
    const std::string commandLine = UpdaterCommandLine(flags, scanFolder);
    title = CheckTitle(title, name);
    // The search and the title still run; forceBuiltIn only discards the updater that was found.
    if (forceBuiltIn)
        updater.clear();
    // Only a program file is started, and one that does not start leaves the check
    // to the program itself instead of passing for a started updater.
    if (!updater.empty() && IsExecutableFile(updater) &&
        host.StartUpdater(updater, UpdaterArguments(flags, scanFolder), scanFolder))
        return true;
    RunBuiltInUpdateCheck(name, host, scanFolder, title, commandLine);
    return false;
}
