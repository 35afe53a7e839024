#pragma once

// Result lines: the one record format that carries items and search results between
// the pipeline stages, the scripts and the user. A line is "name=value" fields joined
// by "|||"; nothing is ever escaped. Texts are UTF-8.

#include <cstdint>
#include <string>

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
bool IsCommentLine(const std::string& trimmedLine);

// Neither empty nor a comment.
bool IsContentLine(const std::string& trimmedLine);

// Splits one trimmed content line; the last occurrence of a known name wins.
ResultFields ParseResultLine(std::string line);

// 100 when the score is empty, otherwise its number (0 for text that is no number).
int32_t ResultScore(const ResultFields& fields);

// Lines that are neither empty nor comments.
int CountContentLines(std::string text);

// The first n content lines, each followed by CR LF.
std::string FirstInputItems(std::string text, int n);

// The key under which the search stage recognises a result it already has: label and
// url, plus the link title unless sameUrlIsDuplicate (the duplicate option, checked by
// default). Values are lower-cased; an empty key is possible.
std::string ResultDuplicateKey(std::string line, bool sameUrlIsDuplicate);

// The next line of a Result-line text, trimmed; false when the text is used up.
// Every reader walks texts this way, so CR LF and LF files read alike.
bool TakeResultLine(std::string& text, std::string& line);
