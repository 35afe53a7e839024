#pragma once

// File and folder functions of the running system, and the path variables
// ("%APPDIR%", "%MYDOCUMENTS%", ...) that paths written by users may hold.

#include <string>

#include "Kvutils_commandparse.h"

bool DirectoryExistsPath(const char* path);

// Copies a file, replacing an existing target; true on success.
bool CopyFilePath(const std::string& sourcePath, const std::string& targetPath);

// Deletes a file without any message; true when it was deleted.
bool DeleteFileQuiet(const std::string& path);

// Creates every missing level of a folder path; an absolute path keeps its leading "/".
bool ForceDirectoryPath(const std::string& path);

// Reads a text file with LF line ends (CR of CR LF dropped), the last line too.
// Regular files only, as ReadTextFileLines.
bool ReadTextFileToString(std::string& text, const std::string& path);
// The same with a size limit, as ReadTextFileLinesWithin.
KvReadOutcome ReadTextFileToStringWithin(std::string& text, const std::string& path, long long maxBytes,
                                         long long& fileBytes);

// Special-folder numbers as the path-variable table names them.
enum KvSpecialFolder : int {
    CSIDL_PERSONAL = 0x05,
    CSIDL_FAVORITES = 0x06,
    CSIDL_STARTMENU = 0x0B,
    CSIDL_DRIVES = 0x11,
    CSIDL_APPDATA = 0x1A,
    CSIDL_LOCAL_APPDATA = 0x1C,
    CSIDL_COMMON_APPDATA = 0x23,
    CSIDL_SYSTEM = 0x25,
    CSIDL_PROGRAM_FILES = 0x26,
    CSIDL_MYPICTURES = 0x27,
    CSIDL_PROFILE = 0x28,
    CSIDL_PROGRAM_FILESX86 = 0x2A,
};

// Environment variables first, then the library's own path variables.
std::string ExpandPathText(const char* text);

// Only the library's own path variables, in their fixed order.
void ExpandPathVariables(std::string& text);

// Replaces token ("%NAME%") by the environment variable NAME; an unset variable
// removes the token.
void ReplaceEnvironmentVariable(std::string& text, const std::string& token);

// Replaces token by a special folder, or by fallBack's folder (-1: none) when empty.
void ReplaceSpecialFolderVariable(std::string& text, const std::string& token, int folderNumber, int fallBack);

// The XDG folder that stands for a special folder, or an empty text.
std::string SpecialFolderPath(int folderNumber);

// Expands "%APPDIR%" and "%APPDRIVE%" while they are the first token of the text.
void ExpandProgramFolderVariables(std::string& text);
