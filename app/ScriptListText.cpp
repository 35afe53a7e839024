/*
 * Turns script rows into text and back. Each row becomes one line of name=value fields (id, label,
 * opt, desc, enab) joined by "#&#", and the enabled flag is written as "True" or "False". Reading
 * takes the text apart line by line, skips empty lines, and fills each row from the fields it
 * finds.
 */
#include "ScriptListText.h"

#include "Kvutils_commandparse.h"
#include "Kvutils_mini.h"

namespace {

const std::string kFieldSeparator = "#&#";

ScriptEntryRow RowFromLine(std::string line)
{
    ScriptEntryRow row;
    std::string field, name;
    // Each pass cuts one field off the line, then cuts the name off at "=" and leaves the rest in
    // field as the value. Unknown names are ignored, and a field that is missing keeps the row's
    // default.
    while (SplitFirstPart(line, field, kFieldSeparator, true)) {
        SplitFirstPart(field, name, "=", true);
        const std::string& value = field;
        if (name == "id")
            row.id = value;
        else if (name == "label")
            row.label = value;
        else if (name == "opt")
            row.options = value;
        else if (name == "desc")
            row.description = value;
        else if (name == "enab")
            row.enabled = CheckBoxFromText(value);
    }
    return row;
}

} // namespace

std::string CheckBoxText(bool checked)
{
    return checked ? "True" : "False";
}

bool CheckBoxFromText(const std::string& text)
{
    const std::string lower = LowerCaseAscii(text);
    // Accepts "1" or "true" in any ASCII case; anything else, an empty text included, is false.
    return lower == "1" || lower == "true";
}

std::string ScriptEntryDescription(const std::string& label, const std::string& options)
{
    if (options.empty())
        return label;
    return label + " (" + options + ")";
}

std::string ScriptRowsToText(const std::vector<ScriptEntryRow>& rows)
{
    std::string text;
    for (const ScriptEntryRow& row : rows) {
        if (!text.empty())
            text += "\r\n";
        text += "id=" + row.id + kFieldSeparator + "label=" + row.label + kFieldSeparator + "opt=" + row.options +
                kFieldSeparator + "desc=" + row.description + kFieldSeparator + "enab=" + CheckBoxText(row.enabled);
    }
    return text;
}

std::vector<ScriptEntryRow> ScriptRowsFromText(std::string text)
{
    std::vector<ScriptEntryRow> rows;
    std::string line;
    while (SplitFirstPart(text, line, "\n", true)) {
        if (!line.empty())
            rows.push_back(RowFromLine(line));
    }
    return rows;
}
