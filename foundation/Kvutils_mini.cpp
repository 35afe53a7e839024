#include "Kvutils_mini.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

bool IsLibraryWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Trimmed(std::string text)
{
    TrimWhitespace(text);
    return text;
}

std::string_view TrimmedView(std::string_view text)
{
    while (!text.empty() && IsLibraryWhitespace(text.back()))
        text.remove_suffix(1);
    while (!text.empty() && IsLibraryWhitespace(text.front()))
        text.remove_prefix(1);
    return text;
}

// Position of the first delimiter outside a double-quoted run, or npos.
std::string_view::size_type FindUnquotedForward(std::string_view text, char delimiter)
{
    bool quoted = false;
    for (std::string_view::size_type i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == delimiter && !quoted)
            return i;
    }
    return std::string_view::npos;
}

// Position of the last delimiter outside a double-quoted run, pairing quotes from the end.
std::string::size_type FindUnquotedBackward(const std::string& text, char delimiter)
{
    bool quoted = false;
    for (std::string::size_type i = text.size(); i-- > 0;) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == delimiter && !quoted)
            return i;
    }
    return std::string::npos;
}

} // namespace

bool TakeFirstField(std::string_view& rest, std::string_view& field, char delimiter)
{
    if (rest.empty()) {
        field = {};
        return false;
    }
    // The walk starts outside quotes: a field ends only at a delimiter outside them,
    // so what is left begins outside them too.
    const auto pos = FindUnquotedForward(rest, delimiter);
    if (pos == std::string_view::npos) {
        field = TrimmedView(rest);
        rest = {};
        return true;
    }
    field = TrimmedView(rest.substr(0, pos));
    rest = TrimmedView(rest.substr(pos + 1));
    return true;
}

bool PopFirstField(std::string& text, std::string& field, char delimiter)
{
    std::string_view rest = text;
    std::string_view taken;
    const bool any = TakeFirstField(rest, taken, delimiter);
    field.assign(taken);
    // rest views text itself; assign copes with a source inside its own string.
    text.assign(rest);
    return any;
}

bool PopLastField(std::string& text, std::string& field, char delimiter)
{
    if (text.empty()) {
        field.clear();
        return false;
    }
    const auto pos = FindUnquotedBackward(text, delimiter);
    if (pos == std::string::npos) {
        field = Trimmed(text);
        text.clear();
        return true;
    }
    field = Trimmed(text.substr(pos + 1));
    text = Trimmed(text.substr(0, pos));
    return true;
}

void TrimWhitespace(std::string& text)
{
    // The view lies inside text; assign copes with a source inside its own string.
    text.assign(TrimmedView(text));
}

bool IsNetworkPath(const char* path)
{
    return path != nullptr && path[0] == '\\' && path[1] == '\\';
}

bool FileExistsPath(const char* path)
{
    if (path == nullptr || *path == '\0')
        return false;
    if (IsNetworkPath(path))
        return true;
    struct stat info {};
    if (::stat(path, &info) != 0)
        return false;
    return !S_ISDIR(info.st_mode);
}

std::string LowerCaseAscii(std::string text)
{
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 'A' && byte <= 'Z')
            c = static_cast<char>(byte + 32);
    }
    return text;
}

int32_t SafeAtol(const char* text)
{
    if (text == nullptr)
        return 0;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text)
        return 0;
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return 0;
    return static_cast<int32_t>(value);
}

int ReplaceAll(std::string& text, const std::string& search, const std::string& replacement)
{
    if (search.empty())
        return 0;
    std::string::size_type pos = text.find(search);
    if (pos == std::string::npos)
        return 0;
    // Built anew in one pass: replacing in place would move the whole rest of the
    // text at every occurrence whose replacement differs in length. Searching the
    // old text right after each occurrence is what resuming after the inserted
    // replacement in the new text amounts to.
    std::string::size_type occurrences = 0;
    for (auto at = pos; at != std::string::npos; at = text.find(search, at + search.size()))
        ++occurrences;
    // Sized before it is filled: a text that grows as it is filled is copied again
    // at every growth.
    std::string replaced;
    replaced.reserve(text.size() - occurrences * search.size() + occurrences * replacement.size());
    std::string::size_type copied = 0;
    int count = 0;
    while (pos != std::string::npos) {
        replaced.append(text, copied, pos - copied);
        replaced += replacement;
        copied = pos + search.size();
        ++count;
        pos = text.find(search, copied);
    }
    replaced.append(text, copied, std::string::npos);
    text.swap(replaced);
    return count;
}

void StripTrailingSlash(std::string& path)
{
    if (path.size() >= 2 && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
}

int32_t AbsoluteValue(int32_t value)
{
    if (value == INT32_MIN)
        return INT32_MAX;
    return value < 0 ? -value : value;
}
