/*
 * Splits Result-line texts into lines and fields, lower-cases values and builds duplicate keys.
 * TResultLineWalk hands out trimmed, non-empty lines as views into the caller's text, and
 * TakeResultField cuts one field at a time off such a line. ParseResultLine, ResultDuplicateKey
 * and the counting helpers are built on these two, so splitting copies nothing.
 */
#include "ResultLines.h"

#include <algorithm>

#include <QString>

#include "Kvutils_commandparse.h"

namespace {

constexpr std::string_view kFieldSeparator = "|||";

std::string* KnownMember(ResultFields& fields, std::string_view name)
{
    // Exact, case-sensitive names only: "Label=x" gets null here and lands in other.
    if (name == "label") return &fields.label;
    if (name == "search") return &fields.search;
    if (name == "url") return &fields.url;
    if (name == "linktitle") return &fields.linktitle;
    if (name == "score") return &fields.score;
    if (name == "excerpthtml") return &fields.excerpthtml;
    return nullptr;
}

bool TakesPartInDuplicateKey(std::string_view name, bool sameUrlIsDuplicate)
{
    // With sameUrlIsDuplicate the link title leaves the key, so two results with the same label
    // and url but different titles count as one.
    return name == "label" || name == "url" || (name == "linktitle" && !sameUrlIsDuplicate);
}

// Splits off the text before the first separator; the rest is what follows it.
std::string_view TakeUpTo(std::string_view& text, std::string_view separator)
{
    const std::size_t at = text.find(separator);
    // No separator left: the whole rest is the last part, so a text without a final LF still
    // yields its last line.
    if (at == std::string_view::npos) {
        const std::string_view part = text;
        text = {};
        return part;
    }
    const std::string_view part = text.substr(0, at);
    text.remove_prefix(at + separator.size());
    return part;
}

} // namespace

bool TResultLineWalk::Next(std::string_view& line)
{
    while (!m_rest.empty()) {
        line = FrameworkTrimmedView(TakeUpTo(m_rest, "\n"));
        // A line that trims to nothing is skipped here, so runs of blank lines never reach a
        // caller.
        if (!line.empty())
            return true;
    }
    return false;
}

bool TResultLineWalk::NextContent(std::string_view& line)
{
    while (Next(line))
        if (!IsCommentLine(line))
            return true;
    return false;
}

bool TakeResultField(std::string_view& line, std::string_view& name, std::string_view& value)
{
    line = FrameworkTrimmedView(line);
    if (line.empty())
        return false;
    std::string_view field = FrameworkTrimmedView(TakeUpTo(line, kFieldSeparator));
    // Only the first "=" splits: "url=a?b=c" gives name "url" and value "a?b=c", and a field with
    // no "=" becomes a name with an empty value.
    name = FrameworkTrimmedView(TakeUpTo(field, "="));
    value = FrameworkTrimmedView(field);
    return true;
}

bool IsCommentLine(std::string_view trimmedLine)
{
    if (trimmedLine.empty())
        return false;
    if (trimmedLine[0] == '#')
        return true;
    return trimmedLine.size() >= 2 && trimmedLine.substr(0, 2) == "//";
}

bool IsContentLine(std::string_view trimmedLine)
{
    return !trimmedLine.empty() && !IsCommentLine(trimmedLine);
}

ResultFields ParseResultLine(std::string_view line)
{
    ResultFields fields;
    std::string_view name, value;
    while (TakeResultField(line, name, value)) {
        if (std::string* member = KnownMember(fields, name)) {
            member->assign(value);
            continue;
        }
        // Unknown fields are rebuilt from their trimmed parts, so " x = 1 " is kept as "x=1".
        if (!fields.other.empty())
            fields.other += kFieldSeparator;
        fields.other.append(name).append("=").append(value);
    }
    return fields;
}

std::string LowerText(std::string_view text)
{
    // Any byte of 128 or more sends the whole text through QString, which decodes it as UTF-8,
    // lower-cases it and encodes it again; pure ASCII only has A to Z shifted.
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
    if (ascii) {
        std::string lower(text);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return lower;
    }
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

int32_t ResultScore(const ResultFields& fields)
{
    if (fields.score.empty())
        return 100;
    return StrToIntDefault(fields.score, 0);
}

int CountContentLines(std::string_view text)
{
    int count = 0;
    TResultLineWalk walk(text);
    std::string_view line;
    while (walk.NextContent(line))
        ++count;
    return count;
}

std::string FirstInputItems(std::string_view text, int n)
{
    std::string result;
    TResultLineWalk walk(text);
    std::string_view line;
    int taken = 0;
    // The count is tested before the walk, so an n of 0 or less returns an empty string without
    // reading the text.
    while (taken < n && walk.NextContent(line)) {
        result.append(line).append("\r\n");
        ++taken;
    }
    return result;
}

std::string ResultDuplicateKey(std::string_view line, bool sameUrlIsDuplicate)
{
    // A comment line is never a result: the merge keeps it under the empty key,
    // whatever fields follow its marker.
    if (IsCommentLine(FrameworkTrimmedView(line)))
        return std::string();
    std::string key;
    std::string_view rest = line;
    std::string_view name, value;
    // Fields join the key in line order, so "url=u|||label=a" and "label=a|||url=u" give different
    // keys; a line with none of the key fields gets the empty key, like a comment.
    while (TakeResultField(rest, name, value)) {
        if (!TakesPartInDuplicateKey(name, sameUrlIsDuplicate))
            continue;
        if (!key.empty())
            key += kFieldSeparator;
        key.append(name).append("=").append(LowerText(value));
    }
    return key;
}
