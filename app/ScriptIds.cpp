/*
 * Finds script tools in the tool catalogue by a lower-cased id, taken from the tool's "id" field
 * or else from its label. BuildScriptIdIndex maps each id to the position of the first tool in
 * ToolList that has it, and notes any later tool with the same id. ScriptTreeEntriesForKind uses
 * that index so that only the first holder of an id is listed, after dropping tools that are
 * switched off or do not serve the kind.
 */
#include "ScriptIds.h"

#include "Kvutils_mini.h"
#include "ScriptKinds.h"

namespace {

std::string DuplicateNote(const TKvFileTool& tool, const TKvFileTool& first, const std::string& id)
{
    return "Script id '" + id + "' of tool '" + tool.ToolLabel() + "' (" + tool.GetField("filename", "") +
           ") is already used by tool '" + first.ToolLabel() + "' (" + first.GetField("filename", "") +
           "); the first one is used.";
}

bool ServesKind(const TKvFileTool& tool, int kind)
{
    const std::string type = tool.GetField("type", "UNKNOWN");
    return type.find(ScriptKindName(kind)) != std::string::npos;
}

bool SwitchedOff(const TKvFileTool& tool)
{
    // Only the text "false", in any ASCII case, switches a tool off; a missing field or any other
    // value leaves it on.
    return LowerCaseAscii(tool.GetField("enabled", "true")) == "false";
}

} // namespace

std::string ScriptIdOfToolFields(const TKvFileTool& tool)
{
    return LowerCaseAscii(tool.GetField("id", tool.ToolLabel()));
}

Tstrvpmap BuildScriptIdIndex(const TKvFileToolManager& catalogue, std::vector<std::string>* duplicates)
{
    Tstrvpmap index;
    for (size_t i = 0; i < catalogue.ToolList.size(); ++i) {
        const TKvFileTool& tool = *catalogue.ToolList[i];
        const std::string id = ScriptIdOfToolFields(tool);
        // emplace keeps the first position for an id; a later tool with the same id leaves the map
        // unchanged and, when the caller asked for duplicates, adds a note naming both tools.
        const auto [slot, added] = index.emplace(id, static_cast<int>(i));
        if (!added && duplicates != nullptr)
            duplicates->push_back(DuplicateNote(tool, *catalogue.ToolList[slot->second], id));
    }
    return index;
}

TKvFileTool* FindScriptTool(const TKvFileToolManager& catalogue, const std::string& id)
{
    // Ids are compared lower-cased, so "Foo" finds a tool with id "foo"; the first match in
    // ToolList wins, as in the index.
    const std::string key = LowerCaseAscii(id);
    for (const auto& tool : catalogue.ToolList)
        if (ScriptIdOfToolFields(*tool) == key)
            return tool.get();
    return nullptr;
}

std::vector<ScriptTreeEntry> ScriptTreeEntriesForKind(const TKvFileToolManager& catalogue, int kind,
                                                      std::vector<std::string>* duplicates)
{
    const Tstrvpmap index = BuildScriptIdIndex(catalogue, duplicates);
    std::vector<ScriptTreeEntry> entries;
    for (size_t i = 0; i < catalogue.ToolList.size(); ++i) {
        const TKvFileTool& tool = *catalogue.ToolList[i];
        if (SwitchedOff(tool) || !ServesKind(tool, kind))
            continue;
        const std::string id = ScriptIdOfToolFields(tool);
        // A tool whose id an earlier tool already holds is skipped, even when that earlier tool is
        // switched off or serves another kind.
        if (index.at(id) != static_cast<int>(i))
            continue;
        entries.push_back({tool.GetField("path", ""), tool.ToolLabel(), id, static_cast<int>(i)});
    }
    return entries;
}
