/*
 * Lists one folder into KvFolderEntry records. Each name from readdir is first filtered by
 * MatchesFileMask, then joined to the folder path and examined with lstat, which marks links, and
 * with stat, which gives a link its target's kind, size and time. The finished list is sorted by
 * name. MatchesFileMask answers the two catch-all masks at once and otherwise lowercases both
 * sides before WildcardMatch.
 */
#include "KvFolderListing.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

#include "Kvutils_mini.h"

namespace {

// Iterative wildcard match with back-tracking to the last "*"; linear in practice.
// A "*" of the mask is always a wildcard, also where the name holds a "*" itself.
bool WildcardMatch(const std::string& name, const std::string& mask)
{
    std::size_t n = 0, m = 0;
    std::size_t starMask = std::string::npos, starName = 0;
    while (n < name.size()) {
        // On a "*", the place in the mask and the name is noted; at first the star takes no
        // characters.
        if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (starMask != std::string::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "abc" matches "abc**".
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

} // namespace

std::string JoinFolderAndName(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

bool MatchesFileMask(const std::string& name, const std::string& mask)
{
    // Without this shortcut "*.*" would need a dot in the name; here it also matches "README".
    if (mask == "*.*" || mask == "*")
        return true;
    return WildcardMatch(LowerCaseAscii(name), LowerCaseAscii(mask));
}

bool ListFolderEntries(const std::string& folder, const std::string& mask, std::vector<KvFolderEntry>& entries)
{
    entries.clear();
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return false;
    while (const dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        if (name == "." || name == ".." || !MatchesFileMask(name, mask))
            continue;
        const std::string full = JoinFolderAndName(folder, name);
        struct stat linkInfo {};
        // An entry removed between readdir and lstat is skipped.
        if (::lstat(full.c_str(), &linkInfo) != 0)
            continue;
        KvFolderEntry entry;
        entry.name = name;
        entry.isLink = S_ISLNK(linkInfo.st_mode);
        struct stat info = linkInfo;
        if (entry.isLink && ::stat(full.c_str(), &info) != 0)
            continue; // a dangling link names nothing
        entry.isFolder = S_ISDIR(info.st_mode);
        entry.size = entry.isFolder ? 0 : static_cast<uint64_t>(info.st_size);
        // For example, 1 s and 5 ns give 1000000005.
        entry.lastWriteTime = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    // Byte order, so case counts here even though the mask ignores it: "B" sorts before "a".
    std::sort(entries.begin(), entries.end(),
              [](const KvFolderEntry& a, const KvFolderEntry& b) { return a.name < b.name; });
    return true;
}
