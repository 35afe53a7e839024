#include "ScriptListText.h"

#include "Kvutils_commandparse.h"
#include "Kvutils_mini.h"

namespace {

const std::string kFieldSeparator = "#&#";

// Where the field that rest begins with ends: at the first "#&#", unless "&#" follows
// it. Values are written as they are, so a value that ends in "#&" is followed by
// "#&#&#": the separator is the last "#&#" of that run, since every field the writer
// puts after a separator begins with a name. End of text when there is none.
std::string_view::size_type FieldEnd(std::string_view rest)
{
    std::string_view::size_type at = rest.find(kFieldSeparator);
    while (at != std::string_view::npos && rest.compare(at + kFieldSeparator.size(), 2, "&#") == 0)
        at += 2;
    return at;
}

// Takes the next field off the front of a trimmed line, trimmed; what is left is
// trimmed too. False when the line is used up.
bool TakeRowField(std::string_view& rest, std::string_view& field)
{
    if (rest.empty())
        return false;
    const std::string_view::size_type end = FieldEnd(rest);
    if (end == std::string_view::npos) {
        field = FrameworkTrimmedView(rest);
        rest = {};
        return true;
    }
    field = FrameworkTrimmedView(rest.substr(0, end));
    rest = FrameworkTrimmedView(rest.substr(end + kFieldSeparator.size()));
    return true;
}

ScriptEntryRow RowFromLine(std::string_view line)
{
    ScriptEntryRow row;
    std::string_view field, name;
    while (TakeRowField(line, field)) {
        // The name is what comes before the first "="; a field without one is all name.
        TakeFirstPart(field, name, "=", true);
        const std::string value(field);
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

std::vector<ScriptEntryRow> ScriptRowsFromText(std::string_view text)
{
    std::vector<ScriptEntryRow> rows;
    std::string_view line;
    while (TakeFirstPart(text, line, "\n", true)) {
        if (!line.empty())
            rows.push_back(RowFromLine(line));
    }
    return rows;
}
