// Command-line text: the one quoting rule of the program and its inverse. Arguments
// travel to child programs as an argument list; these two functions are the only
// place where a list becomes one text and back, so no shell ever interprets it.

#include "Kvutils_commandparse.h"

namespace {

bool IsArgumentSeparator(char c)
{
    return c == ' ' || c == '\t';
}

void AppendBackslashes(std::string& out, size_t count)
{
    out.append(count, '\\');
}

} // namespace

std::string QuoteForArgument(const std::string& argument)
{
    std::string quoted;
    quoted.reserve(argument.size() + 2);
    quoted += '"';
    size_t pendingBackslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++pendingBackslashes;
            continue;
        }
        if (c == '"') {
            // Backslashes that precede a quote escape each other, and one more
            // escapes the quote itself.
            AppendBackslashes(quoted, pendingBackslashes * 2 + 1);
        } else {
            AppendBackslashes(quoted, pendingBackslashes);
        }
        pendingBackslashes = 0;
        quoted += c;
    }
    // The closing quote must not be escaped by the argument's own trailing backslashes.
    AppendBackslashes(quoted, pendingBackslashes * 2);
    quoted += '"';
    return quoted;
}

std::vector<std::string> SplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false; // an empty "" still makes an argument
    bool inQuotes = false;
    const size_t length = commandLine.size();
    size_t i = 0;
    while (i < length) {
        const char c = commandLine[i];
        if (!inQuotes && IsArgumentSeparator(c)) {
            if (inArgument) {
                arguments.push_back(current);
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        inArgument = true;
        if (c == '\\') {
            size_t backslashes = 0;
            while (i < length && commandLine[i] == '\\') {
                ++backslashes;
                ++i;
            }
            if (i < length && commandLine[i] == '"') {
                AppendBackslashes(current, backslashes / 2);
                if (backslashes % 2 == 1) {
                    current += '"';
                    ++i;
                }
                // An even count leaves the quote to toggle quoting below.
            } else {
                AppendBackslashes(current, backslashes);
            }
            continue;
        }
        if (c == '"') {
            if (inQuotes && i + 1 < length && commandLine[i + 1] == '"') {
                // The C runtime reads "" inside quotes as one literal quote.
                current += '"';
                i += 2;
                continue;
            }
            inQuotes = !inQuotes;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    if (inArgument)
        arguments.push_back(current);
    return arguments;
}
