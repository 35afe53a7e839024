#pragma once

// Result lines: the one record format that carries items and search results between
// the pipeline stages, the scripts and the user. A line is "name=value" fields joined
// by "|||"; nothing is ever escaped. Texts are UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

struct ResultFields {
    std::string label;
    std::string search;
    std::string url;
    std::string linktitle;
    std::string score;
    std::string excerpthtml;
    // Every field with another name, rebuilt as "name=value" in line order, "|||"-joined.
    std::string other;
};

// Takes a line that is already trimmed: "#..." or "//..." is a comment.
bool IsCommentLine(std::string_view trimmedLine);

// Neither empty nor a comment.
bool IsContentLine(std::string_view trimmedLine);

// Splits one trimmed content line; the last occurrence of a known name wins.
ResultFields ParseResultLine(std::string_view line);

// 100 when the score is empty, otherwise its number (0 for text that is no number).
int32_t ResultScore(const ResultFields& fields);

// The system's lower-casing (Unicode aware); plain ASCII takes a quick path.
std::string LowerText(std::string_view text);

// Lines that are neither empty nor comments.
int CountContentLines(std::string_view text);

// The first n content lines, each followed by CR LF.
std::string FirstInputItems(std::string_view text, int n);

// The key under which the search stage recognises a result it already has: label and
// url, plus the link title unless sameUrlIsDuplicate (the duplicate option, checked by
// default). Values are lower-cased; an empty key is possible.
std::string ResultDuplicateKey(std::string_view line, bool sameUrlIsDuplicate);

// One pass over a Result-line text, front to back, without copying it: its lines
// split at LF, each trimmed (codes 0 to 32 at both ends), empty lines skipped. Every
// reader walks texts this way, so CR LF and LF files read alike and a long text is
// read in one pass. The text must outlive the walk.
class TResultLineWalk
{
public:
    explicit TResultLineWalk(std::string_view text) : m_rest(text) {}
    // False when the text is used up.
    bool Next(std::string_view& line);
    // The next content line: comment lines are passed over too.
    bool NextContent(std::string_view& line);

private:
    std::string_view m_rest;
};

// The next field of a content line, split at its first "=" into trimmed name and
// value; false when the line is used up, so a trailing "|||" adds no field.
bool TakeResultField(std::string_view& line, std::string_view& name, std::string_view& value);
