// Folder statistics and clean-up for the search cache.

#include "Tfieldfile.h"

#include "KvFolderListing.h"
#include "Kvutils_mini.h"

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// Binary units: each constant is 1024 times the one before, so FormatByteSize picks the largest
// unit the byte count reaches.
constexpr double kKilobyte = 1024.0;
constexpr double kMegabyte = 1048576.0;
constexpr double kGigabyte = 1073741824.0;

// Sub-folders are found through the same mask as files, so only those whose names
// match it are entered; linked folders never are.
bool IsFolderToEnter(const KvFolderEntry& entry)
{
    return entry.isFolder && !entry.isLink;
}

std::string WithOneDecimal(double value, const char* unit)
{
    char buffer[64];
    // The leading blank and parentheses let a caller append the result straight after a name; e.g.
    // 1536 bytes gives " (1.5kb)".
    std::snprintf(buffer, sizeof buffer, " (%.1f%s)", value, unit);
    return buffer;
}

} // namespace

double FolderSize(std::string folder, const std::string& mask, bool recurse, int& fileCount, int& folderCount)
{
    // Counted before listing, so folderCount includes the starting folder and every folder that
    // could not be listed.
    ++folderCount;
    StripTrailingSlash(folder);
    std::vector<KvFolderEntry> entries;
    // An unlistable folder adds zero bytes and does not stop the walk of its siblings.
    if (!ListFolderEntries(folder, mask, entries))
        return 0;
    double total = 0;
    for (const KvFolderEntry& entry : entries) {
        if (entry.isFolder) {
            // Folder entries never count as files or add size; without recurse they are skipped.
            if (recurse && IsFolderToEnter(entry))
                total += FolderSize(JoinFolderAndName(folder, entry.name), mask, true, fileCount, folderCount);
            continue;
        }
        total += static_cast<double>(entry.size);
        ++fileCount;
    }
    return total;
}

std::string FormatByteSize(double bytes)
{
    if (bytes >= kGigabyte)
        return WithOneDecimal(bytes / kGigabyte, "gb");
    if (bytes >= kMegabyte)
        return WithOneDecimal(bytes / kMegabyte, "mb");
    if (bytes >= kKilobyte)
        return WithOneDecimal(bytes / kKilobyte, "kb");
    // Below one kilobyte the count is shown whole, with any fraction truncated toward zero.
    return " (" + std::to_string(static_cast<long long>(bytes)) + " bytes)";
}

void DeleteFilesRecursive(std::string folder, const std::string& mask, bool recurse, int& counter)
{
    StripTrailingSlash(folder);
    std::vector<KvFolderEntry> entries;
    if (!ListFolderEntries(folder, mask, entries))
        return;
    for (const KvFolderEntry& entry : entries) {
        // Folders themselves are never removed, even once emptied: only non-folder entries are
        // unlinked.
        const std::string full = JoinFolderAndName(folder, entry.name);
        if (entry.isFolder) {
            if (recurse && IsFolderToEnter(entry))
                DeleteFilesRecursive(full, mask, true, counter);
            continue;
        }
        // Every attempt counts, whether or not the file could be deleted.
        ::unlink(full.c_str());
        ++counter;
    }
}
