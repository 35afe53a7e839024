#pragma once

// Script entries refer to their tool by a script id. Every place that stores or looks
// up an id uses the one key below, so what the script picker lists is what runs.

#include <map>
#include <string>
#include <vector>

#include "Ttoolfilemanager.h"

// Script id -> index of the tool in the catalogue's ToolList.
using Tstrvpmap = std::map<std::string, int>;

// The tool's "id" field, or its label when it has none, lower-cased (ASCII).
std::string ScriptIdOfToolFields(const TKvFileTool& tool);

// Every script id with the tool that entries with that id name: of the tools that
// carry it, the last in catalogue order that is not switched off (the last of all
// when every one is). The other tools are named in duplicates (one text per tool,
// for the log).
Tstrvpmap BuildScriptIdIndex(const TKvFileToolManager& catalogue, std::vector<std::string>* duplicates = nullptr);

// The tool an entry's id names by the rule above, the id compared without regard to
// ASCII case; nullptr when there is none.
TKvFileTool* FindScriptTool(const TKvFileToolManager& catalogue, const std::string& id);

// One tool as the script picker lists it.
struct ScriptTreeEntry {
    std::string path;  // '.'-separated folder path in the tree
    std::string label;
    std::string id;
    int toolIndex = -1;
};

// The tools that serve a kind (its name occurs in "type") and are not switched off
// ("enabled" is not "false"), in catalogue order; of such tools with one id only the
// last is listed.
std::vector<ScriptTreeEntry> ScriptTreeEntriesForKind(const TKvFileToolManager& catalogue, int kind);
