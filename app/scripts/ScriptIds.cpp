#include "ScriptIds.h"

#include "Kvutils_mini.h"
#include "ScriptKinds.h"

namespace {

std::string DuplicateNote(const TKvFileTool& tool, const TKvFileTool& holder, const std::string& id)
{
    return "Script id '" + id + "' of tool '" + tool.ToolLabel() + "' (" + tool.GetField("filename", "") +
           ") is also used by tool '" + holder.ToolLabel() + "' (" + holder.GetField("filename", "") +
           "); that one is used.";
}

bool ServesKind(const TKvFileTool& tool, int kind)
{
    const std::string type = tool.GetField("type", "UNKNOWN");
    return type.find(ScriptKindName(kind)) != std::string::npos;
}

bool SwitchedOff(const TKvFileTool& tool)
{
    return LowerCaseAscii(tool.GetField("enabled", "true")) == "false";
}

// Of two tools with one script id, a later one takes the id over: a copy of a tool
// placed after it replaces it. A switched-off copy takes nothing from a tool in use.
bool TakesIdOver(const TKvFileTool& later, const TKvFileTool& holder)
{
    return !SwitchedOff(later) || SwitchedOff(holder);
}

} // namespace

std::string ScriptIdOfToolFields(const TKvFileTool& tool)
{
    return LowerCaseAscii(tool.GetField("id", tool.ToolLabel()));
}

Tstrvpmap BuildScriptIdIndex(const TKvFileToolManager& catalogue, std::vector<std::string>* duplicates)
{
    const auto& tools = catalogue.ToolList;
    Tstrvpmap index;
    for (size_t i = 0; i < tools.size(); ++i) {
        const auto [slot, added] = index.emplace(ScriptIdOfToolFields(*tools[i]), static_cast<int>(i));
        if (!added && TakesIdOver(*tools[i], *tools[slot->second]))
            slot->second = static_cast<int>(i);
    }
    if (duplicates != nullptr) {
        for (size_t i = 0; i < tools.size(); ++i) {
            const std::string id = ScriptIdOfToolFields(*tools[i]);
            const int holder = index.at(id);
            if (holder != static_cast<int>(i))
                duplicates->push_back(DuplicateNote(*tools[i], *tools[holder], id));
        }
    }
    return index;
}

TKvFileTool* FindScriptTool(const TKvFileToolManager& catalogue, const std::string& id)
{
    const std::string key = LowerCaseAscii(id);
    TKvFileTool* found = nullptr;
    for (const auto& tool : catalogue.ToolList)
        if (ScriptIdOfToolFields(*tool) == key && (found == nullptr || TakesIdOver(*tool, *found)))
            found = tool.get();
    return found;
}

std::vector<ScriptTreeEntry> ScriptTreeEntriesForKind(const TKvFileToolManager& catalogue, int kind)
{
    // The tools the picker may list; of those with one id, the last one holds it.
    std::vector<ScriptTreeEntry> listed;
    std::map<std::string, size_t> holders;
    for (size_t i = 0; i < catalogue.ToolList.size(); ++i) {
        const TKvFileTool& tool = *catalogue.ToolList[i];
        if (SwitchedOff(tool) || !ServesKind(tool, kind))
            continue;
        const std::string id = ScriptIdOfToolFields(tool);
        holders[id] = listed.size();
        listed.push_back({tool.GetField("path", ""), tool.ToolLabel(), id, static_cast<int>(i)});
    }
    // A tool that lost its id would give an entry without one: only holders are listed.
    std::vector<ScriptTreeEntry> entries;
    for (size_t i = 0; i < listed.size(); ++i)
        if (holders.at(listed[i].id) == i)
            entries.push_back(std::move(listed[i]));
    return entries;
}
