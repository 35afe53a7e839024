/*
 * Splits result-line texts into lines and lines into "name=value" fields, sorts the known names
 * into ResultFields and folds the rest into one text. It also builds the duplicate key that the
 * search stage compares. Each reader works on its own copy of the text and consumes it from the
 * front with TakeResultLine or TakeField until nothing is left.
 */
#include "ResultLines.h"

#include <QString>

#include "Kvutils_commandparse.h"

namespace {

const std::string kFieldSeparator = "|||";

// Splits a field at its first '=' into trimmed name and value.
void SplitField(std::string field, std::string& name, std::string& value)
{
    SplitFirstPart(field, name, "=", true);
    value = field;
}

// The next field of a content line; false when the line is used up, so a trailing
// "|||" adds no field.
bool TakeField(std::string& line, std::string& name, std::string& value)
{
    if (line.empty())
        return false;
    std::string field;
    SplitFirstPart(line, field, kFieldSeparator, true);
    SplitField(field, name, value);
    return true;
}

// Names match exactly, case included: "Label=x" is not the label and lands in other.
std::string* KnownMember(ResultFields& fields, const std::string& name)
{
    if (name == "label") return &fields.label;
    if (name == "search") return &fields.search;
    if (name == "url") return &fields.url;
    if (name == "linktitle") return &fields.linktitle;
    if (name == "score") return &fields.score;
    if (name == "excerpthtml") return &fields.excerpthtml;
    return nullptr;
}

bool TakesPartInDuplicateKey(const std::string& name, bool sameUrlIsDuplicate)
{
    // With sameUrlIsDuplicate the link title is left out, so results with the same label and url
    // count as one whatever their titles.
    return name == "label" || name == "url" || (name == "linktitle" && !sameUrlIsDuplicate);
}

std::string LocaleLower(const std::string& text)
{
    // Lower-cases through QString, so letters beyond ASCII in the UTF-8 text are lowered too, not
    // only A to Z.
    return QString::fromStdString(text).toLower().toStdString();
}

} // namespace

bool TakeResultLine(std::string& text, std::string& line)
{
    return SplitFirstPart(text, line, "\n", true);
}

bool IsCommentLine(const std::string& trimmedLine)
{
    if (trimmedLine.empty())
        return false;
    if (trimmedLine[0] == '#')
        return true;
    // A single "/" at the start of a line makes it content, not a comment.
    return trimmedLine.size() >= 2 && trimmedLine.compare(0, 2, "//") == 0;
}

bool IsContentLine(const std::string& trimmedLine)
{
    return !trimmedLine.empty() && !IsCommentLine(trimmedLine);
}

ResultFields ParseResultLine(std::string line)
{
    ResultFields fields;
    std::string name, value;
    while (TakeField(line, name, value)) {
        if (std::string* member = KnownMember(fields, name)) {
            *member = value;
            continue;
        }
        // The separator goes only between fields, so other never starts or ends with "|||".
        if (!fields.other.empty())
            fields.other += kFieldSeparator;
        fields.other += name + "=" + value;
    }
    return fields;
}

int32_t ResultScore(const ResultFields& fields)
{
    if (fields.score.empty())
        return 100;
    return StrToIntDefault(fields.score, 0);
}

int CountContentLines(std::string text)
{
    int count = 0;
    std::string line;
    while (TakeResultLine(text, line))
        if (IsContentLine(line))
            ++count;
    return count;
}

std::string FirstInputItems(std::string text, int n)
{
    std::string result;
    std::string line;
    int taken = 0;
    // A count of zero or less returns an empty text without reading a line.
    while (taken < n && TakeResultLine(text, line)) {
        if (!IsContentLine(line))
            continue;
        result += line + "\r\n";
        ++taken;
    }
    return result;
}

std::string ResultDuplicateKey(std::string line, bool sameUrlIsDuplicate)
{
    // A comment line is never a result: the merge keeps it under the empty key,
    // whatever fields follow its marker.
    if (IsCommentLine(FrameworkTrimmed(line)))
        return std::string();
    std::string key;
    std::string name, value;
    while (TakeField(line, name, value)) {
        if (!TakesPartInDuplicateKey(name, sameUrlIsDuplicate))
            continue;
        if (!key.empty())
            key += kFieldSeparator;
        key += name + "=" + LocaleLower(value);
    }
    return key;
}
