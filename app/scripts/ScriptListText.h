#pragma once

// The text form of a script list, as settings and projects store it: one line per
// row, "id=..#&#label=..#&#opt=..#&#desc=..#&#enab=True", lines joined by CR LF.

#include <string>
#include <string_view>
#include <vector>

// One row of a script grid.
struct ScriptEntryRow {
    bool enabled = false;
    std::string description;
    std::string label;
    std::string options;
    std::string id;

    bool operator==(const ScriptEntryRow&) const = default;
};

std::string ScriptRowsToText(const std::vector<ScriptEntryRow>& rows);

// Blank lines are skipped; every other line gives a row, unknown fields ignored. A
// value that holds neither "#&#" nor a line break, and has no blanks or control
// characters at its ends, comes back as ScriptRowsToText wrote it.
std::vector<ScriptEntryRow> ScriptRowsFromText(std::string_view text);

// The check box's text form: "True" / "False"; "1" or "true" in any case reads as checked.
std::string CheckBoxText(bool checked);
bool CheckBoxFromText(const std::string& text);

// The description column: the label, and " (options)" when there are options.
std::string ScriptEntryDescription(const std::string& label, const std::string& options);
