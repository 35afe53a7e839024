#pragma once

// Field sets (named text fields of a tool file, or a table of variables), and the
// folder statistics and clean-up of the search cache.

#include <map>
#include <string>

// Ordered by plain byte-wise comparison; keys are case-sensitive.
using Tstrstrmap = std::map<std::string, std::string>;

class TFieldFile
{
public:
    TFieldFile() = default;
    virtual ~TFieldFile() = default;

    // The value stored under exactly this key, or defaultValue. Never adds a field.
    std::string GetField(const std::string& key, const std::string& defaultValue) const;
    void SetField(const std::string& key, const std::string& value);
    // Folder part of the field "filename"; "" when absent, empty or without a folder.
    std::string FilenameFolder() const;

    Tstrstrmap Fields;
};

// The text with every key of the map replaced by its value, keys in ascending order.
std::string ReplaceFieldsIn(const std::string& text, const Tstrstrmap& fields);

// Total bytes of the files matching mask; counts files and folders into the counters.
double FolderSize(std::string folder, const std::string& mask, bool recurse, int& fileCount, int& folderCount);

// " (1.5mb)", " (12 bytes)" and the like.
std::string FormatByteSize(double bytes);

// Deletes the files matching mask (folders stay); counts every attempt.
void DeleteFilesRecursive(std::string folder, const std::string& mask, bool recurse, int& counter);
