#pragma once

// The four kinds of script a pipeline stage runs, and the names that go with each.

#include <string>

enum ScriptKind : int {
    ScriptKindPreprocess = 0,
    ScriptKindSearch = 1,
    ScriptKindPostprocess = 2,
    ScriptKindOutput = 3,
    // What ActiveScriptKind gives when the active page holds no script list.
    ScriptKindNone = 4,
};

constexpr int ScriptKindCount = 4;

// "preprocess", "search", "postprocess", "output"; "UNKNOWN" for any other index.
std::string ScriptKindName(int kind);

// Object name of the kind's script grid; empty for other indexes.
std::string ScriptGridNameForKind(int kind);

// The settings and project property that stores the kind's list ("Script_Search", ...).
std::string ScriptPropertyNameForKind(int kind);
// The kind whose property that name is, or -1.
int ScriptKindOfPropertyName(const std::string& name);
