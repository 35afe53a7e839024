#pragma once

// Where the program keeps its configuration: in the user's documents folder, in the
// program folder (portable use), or in a folder named by the key file "ConfigDir.ini"
// (or, when that file is missing, "ConfigDir_Default.ini") beside the program. The
// program never writes either key file. Nothing here shows a message; every
// function reports through its result. Folders end in "/".

#include <string>

// Chooses the configuration folder. baseFolder empty means the program folder.
// defaultSubFolder is a relative path with "/" ("Corvandel/Morvanta"); it is appended
// to the documents folder in per-user mode.
// With create, a missing folder is made with all its parents. Returns whether the
// chosen folder is writable; configFolder and portable are always set.
bool KV_GetConfigDirectory(std::string baseFolder, std::string& configFolder, bool create,
                           std::string applicationName, std::string defaultSubFolder,
                           bool& portable);

// Reads one key of a key file ("KEY=value" lines, "//" comments). True when found;
// the first line with the key wins. value is emptied first. Only a regular file is
// read; anything else reads as a file without keys.
bool ReadConfigDirKey(std::string keyFilePath, std::string key, std::string& value);

// Proves a folder writable by creating and deleting a probe file in it.
bool IsFolderWritable(std::string folder);

// The per-user configuration mode of the key-file rules applies on every system
// this program runs on.
bool IsVistaOrLater();

// Copies fileName from sourceFolder (empty: the program folder) into destFolder the
// first time; an existing copy is never replaced. True when there is nothing to do
// or the copy succeeded.
bool CopySettingsFileToConfigDir(std::string sourceFolder, std::string fileName,
                                 std::string destFolder, bool create);

// Makes destRoot + subFolder when missing and, only then, seeds it from
// templateRoot + subFolder (templateRoot empty: no template). True when the folder
// exists afterwards.
bool EnsureFolderFromTemplate(std::string subFolder, std::string destRoot, std::string templateRoot);

// Copies the files of a tree that the destination lacks. Existing files are never
// replaced and linked folders are never entered.
void CopyFolderTree(std::string sourceFolder, std::string destFolder);

// There is no file virtualisation here, so no stale copy can exist: nothing is
// deleted and the result is always false.
bool RemoveVirtualStoreCopy(std::string path);
