/*
 * Maps each script kind index to its short name, its grid object name and its stored property
 * name, and maps a property name back to its kind. All lookups read one table indexed by the kind
 * value.
 */
#include "ScriptKinds.h"

namespace {

struct KindNames {
    const char* name;
    const char* grid;
    const char* property;
};

// Rows follow the enum order, so row 0 is ScriptKindPreprocess and row 3 is ScriptKindOutput.
const KindNames kKinds[ScriptKindCount] = {
    {"preprocess", "NextGrid_Scripting_Preparse", "Script_Preprocess"},
    {"search", "NextGrid_Scripting_Search", "Script_Search"},
    {"postprocess", "NextGrid_Scripting_Postprocess", "Script_Postprocess"},
    {"output", "NextGrid_Scripting_Output", "Script_Output"},
};

// One name of a kind; the fallback for an index outside the table.
std::string NameOf(int kind, const char* KindNames::*name, const char* fallback)
{
    // ScriptKindNone (4) falls here and gets the fallback.
    if (kind < 0 || kind >= ScriptKindCount)
        return fallback;
    // The pointer to member picks which column of the row is returned.
    return kKinds[kind].*name;
}

} // namespace

std::string ScriptKindName(int kind)
{
    return NameOf(kind, &KindNames::name, "UNKNOWN");
}

std::string ScriptGridNameForKind(int kind)
{
    return NameOf(kind, &KindNames::grid, "");
}

std::string ScriptPropertyNameForKind(int kind)
{
    return NameOf(kind, &KindNames::property, "");
}

int ScriptKindOfPropertyName(const std::string& name)
{
    for (int kind = 0; kind < ScriptKindCount; ++kind) {
        // The comparison is exact and case-sensitive, so "script_search" gives -1.
        if (name == kKinds[kind].property)
            return kind;
    }
    return -1;
}
