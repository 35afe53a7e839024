#pragma once

// Path and file functions of the library: deleting, splitting and comparing paths,
// appending one file to another.

#include <string>

// Both delete a file; true only when it was deleted (a missing file gives false).
bool DeleteFileIfPresent(const char* path);
bool DeleteFileChecked(const char* path);

// Folder (without trailing "/"), name and extension (without the dot) of a path.
void SplitPath(const std::string& path, std::string& folder, std::string& name, std::string& extension);

// Turns "\" into "/" and cuts one trailing "/".
void NormalizeSlashes(std::string& path);

// True when the path equals an item of a "|"-separated list, ignoring ASCII case and
// the slash style.
bool PathInList(const std::string& path, const std::string& pathList);

// Appends the source file's bytes to the target; true when every byte was appended.
// Both must be regular files (the target may be missing); anything else is false.
bool AppendFileContents(const char* sourcePath, const char* targetPath);

// ReplaceAll without the count.
void ReplaceAllPlain(std::string& text, const std::string& search, const std::string& replacement);
