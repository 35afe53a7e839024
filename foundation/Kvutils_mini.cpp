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

// Position of the first delimiter outside a double-quoted run, or npos.
std::string::size_type FindUnquotedForward(const std::string& text, char delimiter)
{
    bool quoted = false;
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == delimiter && !quoted)
            return i;
    }
    return std::string::npos;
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

bool PopFirstField(std::string& text, std::string& field, char delimiter)
{
    if (text.empty()) {
        field.clear();
        return false;
    }
    const auto pos = FindUnquotedForward(text, delimiter);
    if (pos == std::string::npos) {
        field = Trimmed(text);
        text.clear();
        return true;
    }
    field = Trimmed(text.substr(0, pos));
    text = Trimmed(text.substr(pos + 1));
    return true;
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
    std::string::size_type end = text.size();
    while (end > 0 && IsLibraryWhitespace(text[end - 1]))
        --end;
    std::string::size_type begin = 0;
    while (begin < end && IsLibraryWhitespace(text[begin]))
        ++begin;
    text = text.substr(begin, end - begin);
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
    int count = 0;
    std::string::size_type pos = 0;
    while ((pos = text.find(search, pos)) != std::string::npos) {
        text.replace(pos, search.size(), replacement);
        pos += replacement.size();
        ++count;
    }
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
