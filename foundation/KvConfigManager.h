#pragma once

// The folder scanner: finds every file (or sub-folder) that matches one of a list of
// name patterns in a list of folders and, optionally, their sub-folders, and keeps
// one entry per match with a short label derived from its path. Lists are single
// texts whose items are separated by "|" (double quotes protect a "|").
//
// Patterns match without regard to case and "*.*" matches every name; each folder is
// listed in name order, so a scan gives the same order on every run. Linked folders
// are never walked into.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "KvFolderListing.h"
#include "Kvutils.h"
#include "Kvutils_mini.h"

// The label of a path: the part below root (or, with an empty root, the file name)
// up to its first ".".
std::string FileNamePart(const std::string& path, const std::string& root);

// One match of a scan.
class ConfigEntry
{
public:
    ConfigEntry(const std::string& path, const std::string& root);
    virtual ~ConfigEntry() = default;
    virtual bool EntryCheckHook() { return true; }
    virtual void EntryNotifyHook() {}

    std::string GetLabel() const { return Label; }
    std::string GetPath() const { return Path; }

    std::string Label;
    // Folder, "/", name: the path as the walk built it.
    std::string Path;
    // An entry found earlier in the same list has the same label.
    bool IsDuplicate = false;
    // Last modification, in nanoseconds since the Unix epoch; set only for entries
    // that came from a folder listing.
    int64_t LastWriteTime = 0;
};

// True for a sub-folder name that a walk never enters (old copies, junk, disabled
// items); compared whole and with letter case.
bool IsSkippedFolderName(const std::string& name);

// EntryType is ConfigEntry or a class derived from it, made from (path, scan root).
template <class EntryType>
class KvConfigManager
{
public:
    KvConfigManager() = default;
    KvConfigManager(const KvConfigManager&) = delete;
    KvConfigManager& operator=(const KvConfigManager&) = delete;
    virtual ~KvConfigManager() { ClearEntries(); }

    // Makes, marks and appends one entry. listing is the folder-listing record of
    // the file, or nullptr when the path did not come from a listing.
    virtual EntryType* AddEntry(std::string path, const KvFolderEntry* listing);
    virtual void OnFileFound(std::string /*path*/) {}
    virtual void OnFolderEntered(std::string /*folderPath*/) {}
    virtual bool ShouldDescendInto(std::string /*subFolderPath*/) { return true; }
    virtual void ManagerSpareHook() {}

    void SetFilePatterns(std::string patterns, bool collectFolders, bool recurse)
    {
        FilePatterns = patterns;
        CollectFolders = collectFolders;
        Recurse = recurse;
    }
    void SetSearchFolders(std::string folders) { ReplaceSearchFolders(folders); }
    void ReplaceSearchFolders(std::string folders)
    {
        SearchFolders.clear();
        AddSearchFolders(folders);
    }
    // Appends each folder not listed yet; letter case and slash style do not make a
    // folder new.
    void AddSearchFolders(std::string folders);

    // Rebuilds the entry list; without clearFirst new entries follow the old ones.
    void ScanFolders(bool clearFirst);
    void ClearEntries() { Entries.clear(); }

    // Walks one folder; returns the number of entries added, sub-folders included.
    int WalkFolder(std::string folder, std::string patterns, bool recurse, bool collectFolders);

    bool IsDuplicateLabel(const EntryType& entry) const;

    std::vector<std::unique_ptr<EntryType>> Entries;
    std::string FilePatterns;
    std::string SearchFolders;
    bool CollectFolders = false;
    bool Recurse = false;
    // The search folder being walked; labels are relative to it.
    std::string CurrentRoot;
};

using KvConfigEntryManager = KvConfigManager<ConfigEntry>*;

template <class EntryType>
EntryType* KvConfigManager<EntryType>::AddEntry(std::string path, const KvFolderEntry* listing)
{
    OnFileFound(path);
    auto entry = std::make_unique<EntryType>(path, CurrentRoot);
    entry->IsDuplicate = IsDuplicateLabel(*entry);
    if (listing != nullptr)
        entry->LastWriteTime = listing->lastWriteTime;
    Entries.push_back(std::move(entry));
    return Entries.back().get();
}

template <class EntryType>
void KvConfigManager<EntryType>::AddSearchFolders(std::string folders)
{
    std::string_view rest = folders;
    std::string_view listed;
    while (TakeFirstField(rest, listed, '|')) {
        if (listed.empty())
            continue;
        std::string folder(listed);
        NormalizeSlashes(folder);
        if (PathInList(folder, SearchFolders))
            continue;
        SearchFolders = SearchFolders.empty() ? folder : SearchFolders + "|" + folder;
    }
}

template <class EntryType>
void KvConfigManager<EntryType>::ScanFolders(bool clearFirst)
{
    if (clearFirst)
        ClearEntries();
    // The walk views a copy of the list, which the scan's handlers may change.
    const std::string folders = SearchFolders;
    std::string_view rest = folders;
    std::string_view folder;
    while (TakeFirstField(rest, folder, '|')) {
        CurrentRoot = folder;
        WalkFolder(CurrentRoot, FilePatterns, Recurse, CollectFolders);
    }
}

template <class EntryType>
int KvConfigManager<EntryType>::WalkFolder(std::string folder, std::string patterns, bool recurse,
                                           bool collectFolders)
{
    if (folder.empty())
        return 0;
    StripTrailingSlash(folder);
    if (FileExistsPath(folder.c_str())) {
        AddEntry(folder, nullptr);
        return 1;
    }
    OnFolderEntered(folder);

    int added = 0;
    std::vector<KvFolderEntry> listing;
    std::string_view rest = patterns;
    std::string_view listedPattern;
    while (TakeFirstField(rest, listedPattern, '|')) {
        if (listedPattern.empty())
            continue;
        const std::string pattern(listedPattern);
        ListFolderEntries(folder, pattern, listing);
        for (const KvFolderEntry& item : listing) {
            if (item.isFolder == collectFolders) {
                AddEntry(JoinFolderAndName(folder, item.name), &item);
                ++added;
            }
        }
        if (!recurse)
            continue;
        // Sub-folders are walked per pattern, so the entries come pattern by pattern,
        // each pattern depth first.
        ListFolderEntries(folder, "*.*", listing);
        for (const KvFolderEntry& item : listing) {
            if (!item.isFolder || item.isLink || IsSkippedFolderName(item.name))
                continue;
            const std::string subFolder = JoinFolderAndName(folder, item.name);
            if (ShouldDescendInto(subFolder))
                added += WalkFolder(subFolder, pattern, true, collectFolders);
        }
    }
    return added;
}

template <class EntryType>
bool KvConfigManager<EntryType>::IsDuplicateLabel(const EntryType& entry) const
{
    for (const auto& other : Entries) {
        if (other.get() != &entry && other->Label == entry.Label)
            return true;
    }
    return false;
}
