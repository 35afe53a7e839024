/*
 * Maps a script kind number, 0 to ScriptKindCount - 1, to the four names in its table row: the
 * kind's name and the object names of its page, its grid and its saved property. A kind outside
 * that range gets "UNKNOWN" as its name and empty strings for the rest.
 */
#include "ScriptKinds.h"

namespace {

struct KindNames {
    const char* name;
    const char* page;
    const char* grid;
    const char* property;
};

// Row order is the kind number, so kind 1 reads the search row.
const KindNames kKinds[ScriptKindCount] = {
    {"preprocess", "TabSheet_Preprocess", "NextGrid_Scripting_Preparse", "Script_Preprocess"},
    {"search", "TabSheetSearchConfig", "NextGrid_Scripting_Search", "Script_Search"},
    {"postprocess", "TabSheetPostProcess", "NextGrid_Scripting_Postprocess", "Script_Postprocess"},
    {"output", "TabSheetOutputFormat", "NextGrid_Scripting_Output", "Script_Output"},
};

const KindNames* NamesOf(int kind)
{
    if (kind < 0 || kind >= ScriptKindCount)
        return nullptr;
    return &kKinds[kind];
}

} // namespace

std::string ScriptKindName(int kind)
{
    const KindNames* names = NamesOf(kind);
    return names ? names->name : "UNKNOWN";
}

std::string ScriptPageNameForKind(int kind)
{
    const KindNames* names = NamesOf(kind);
    return names ? names->page : "";
}

std::string ScriptGridNameForKind(int kind)
{
    const KindNames* names = NamesOf(kind);
    return names ? names->grid : "";
}

std::string ScriptPropertyNameForKind(int kind)
{
    const KindNames* names = NamesOf(kind);
    return names ? names->property : "";
}
