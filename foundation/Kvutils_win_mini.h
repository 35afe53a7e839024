#pragma once

// The program's own folder.

#include <string>

// Adds "/" unless the path is empty or already ends in "/" or "\".
void AddTrailingBackslash(std::string& path);

// Folder of the running program file (from /proc/self/exe) with a trailing "/",
// optionally joined with a sub-path.
std::string ProgramFolder(const char* subPath = nullptr);

// Makes ProgramFolder(subPath) the current directory; failures are not reported.
void SetCurrentDirToProgramFolder(const char* subPath);

// Lets tests stand the program in another folder; an empty text restores the real one.
void OverrideProgramFolderForTesting(const std::string& folder);
