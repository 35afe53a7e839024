#pragma once

// One folder's entries matching a file-name mask, as every folder walk of the
// library sees them: sorted by name, "." and ".." left out, the mask matched
// without regard to ASCII case ("*" and "?" wildcards; "*.*" matches every name).

#include <cstdint>
#include <string>
#include <vector>

struct KvFolderEntry {
    std::string name;
    bool isFolder = false;
    // A symbolic link; a linked folder is listed but never walked into.
    bool isLink = false;
    uint64_t size = 0;
    // Last modification, in nanoseconds since the Unix epoch (a link's target's).
    int64_t lastWriteTime = 0;
};

// folder + "/" + name without doubling a trailing "/"; an empty folder gives the bare
// name, which the system resolves against the current directory.
std::string JoinFolderAndName(const std::string& folder, const std::string& name);

bool MatchesFileMask(const std::string& name, const std::string& mask);

// False when the folder cannot be listed; entries then stays empty.
bool ListFolderEntries(const std::string& folder, const std::string& mask, std::vector<KvFolderEntry>& entries);
