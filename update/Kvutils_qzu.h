#pragma once

// The update check: the entry that starts the external updater or runs the
// program's own check, the check itself with its notice texts, the local
// update-info file beside the program, and the redirect file that tells the updater
// where the program lives. Plain C++ on standard strings; what the user sees and how
// downloads travel belong to the host that the program passes in.

#include <string>
#include <vector>

#include "QzuDownloader.h"

// The side of the check that belongs to the program's windows. The check may run on
// a worker thread: an implementation hands what it shows to its own thread and
// returns at once.
class TUpdateCheckHost
{
public:
    virtual ~TUpdateCheckHost() = default;
    virtual TQzuDownloader& Downloader() = 0;
    // Starts the updater from an argument list in the working folder without waiting
    // for it; false when it did not start.
    virtual bool StartUpdater(const std::string& program, const std::vector<std::string>& arguments,
                              const std::string& workingFolder) = 0;
    // An information message with an OK button.
    virtual void ShowMessage(const std::string& title, const std::string& text) = 0;
    // The update notice; an empty page gets no button. Each notice keeps its texts.
    virtual void ShowUpdateNotice(const std::string& webPage, const std::string& updaterWebPage,
                                  const std::string& title, const std::string& message,
                                  const std::string& whatsNew) = 0;
};

// ---- The entry ----

// The address of the updater's own page, offered when the program's page is unknown.
extern const char* const QzUpdaterWebPage;

// True when the updater was started; false when the built-in check ran instead.
// The scan folder holds the program's update-info file; the updater folder names
// the updater to try first (empty: none); title "a" asks for the default title.
bool LaunchUpdateCheck(std::string name, TUpdateCheckHost& host, std::string scanFolder, std::string updaterFolder,
                       std::string flags, std::string title, bool forceBuiltIn);

// The updater's full path, or an empty text when neither of its names is found.
std::string FindUpdaterProgram(std::string scanFolder, std::string updaterFolder);
// The first existing candidate for one file name, or an empty text.
std::string FindUpdaterProgramNamed(std::string scanFolder, std::string updaterFolder, std::string fileName);

// The updater's command-line text: flags, then the updater's own switches and the
// scan folder. The check reads its flags from it.
std::string UpdaterCommandLine(const std::string& flags, const std::string& scanFolder);
// The same as the argument list that starts the updater; no shell reads it.
std::vector<std::string> UpdaterArguments(const std::string& flags, const std::string& scanFolder);
// A regular file that the user may execute.
bool IsExecutableFile(const std::string& path);

// ---- The built-in check ----

// Compares the local update-info file of the scan folder with the remote version
// file and shows the outcome through the host: a message, a notice or nothing.
void RunBuiltInUpdateCheck(std::string name, TUpdateCheckHost& host, std::string scanFolder, std::string title,
                           std::string flags);

// Every line feed becomes carriage return plus line feed, also one that follows a
// carriage return already.
std::string ConvertLfToCrLf(std::string text);

// ---- The local update-info file ----

// True when the folder's update-info file was found and holds a WebPage pair. With
// no file the outputs stay as they were.
bool ReadLocalUpdateInfo(std::string folder, std::string& webPage, std::string& version,
                         std::string& versionFileAddress);
// The first "*.qzupdate" file of the folder (by name; folders skipped), or "".
std::string FindUpdateInfoFile(std::string folder);
// Every line that holds a tag pair replaces the value so far: the last one wins.
bool ParseUpdateInfoFile(std::string filePath, std::string& webPage, std::string& version,
                         std::string& versionFileAddress);

// ---- The redirect file ----

// Writes the program folder (without a trailing separator) into the updater's
// redirect file for the program name. True when the file was written; nothing is
// written unless the data folder is an absolute path.
bool WriteUpdaterRedirectFile(std::string name, std::string programFolder);
// The folder that holds the redirect files, ending in "/"; empty when the user's
// data folder is unknown.
std::string UpdaterRedirectFolder();
