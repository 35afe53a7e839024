#pragma once

// The tool catalogue: every script and converter the program can run is described by
// a tool, a set of named text fields read from a ".tool" file below the Tools folder.
// The catalogue finds the tool files with its folder scanner, reads each file into
// one or more tools and answers look-ups by id or by field values. It reads tool
// files and never writes them.
//
// Tool-file format (lines end in LF or CR LF):
//   @key=value        opens a field; following lines that do not begin with "@"
//                     continue its value, joined with LF (blank lines dropped)
//   @key="a
//     b"              a double-quoted run keeps its line breaks and indentation
//   @                 the next field begins a new tool
//   // comment        skipped when the line begins with it

#include <memory>
#include <string>
#include <vector>

#include "KvConfigManager.h"
#include "Tfieldfile.h"

class TKvFileTool : public TFieldFile
{
public:
    ~TKvFileTool() override = default;

    // The field "label", even when empty; without one, a text naming the tool file.
    std::string ToolLabel() const;
};

class TKvFileToolManager
{
public:
    TKvFileToolManager() = default;
    ~TKvFileToolManager() { DeleteAllTools(); }
    TKvFileToolManager(const TKvFileToolManager&) = delete;
    TKvFileToolManager& operator=(const TKvFileToolManager&) = delete;

    // Rescans ToolFiles and reads every file found, in the scanner's order. Every tool
    // pointer handed out before is invalid afterwards. Returns the number of tools.
    int ReloadTools();
    void DeleteAllTools() { ToolList.clear(); }

    // Appends the tools of one file to ToolList and returns how many it held. A file
    // that cannot be read holds none; malformed lines never stop the reading. A file
    // larger than MaxToolFileBytes is not read and is named in RefusedFiles.
    int ParseToolFile(const ConfigEntry& entry);

    // The first tool whose field "id" (missing counts as "") equals id exactly.
    TKvFileTool* FindToolById(const std::string& id) const;
    // The first tool whose fields (missing counts as "") equal every criterion exactly.
    TKvFileTool* FindToolByFields(const Tstrstrmap& criteria) const;

    // Every tool, in scanner order and, within a file, in file order.
    std::vector<std::unique_ptr<TKvFileTool>> ToolList;
    KvConfigManager<ConfigEntry> ToolFiles;
    // One line for the operations log per tool file refused for its size since the
    // last ReloadTools.
    std::vector<std::string> RefusedFiles;
};

// The line that names a tool file refused for its size.
std::string OversizedToolFileNote(const std::string& path, long long fileBytes);
