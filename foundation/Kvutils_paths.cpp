// Path texts: joining, splitting, comparing and relative paths. Pure text work; the
// file system is never asked.

#include "Kvutils.h"
#include "Kvutils_commandparse.h"
#include "Kvutils_mini.h"
#include "Kvutils_win_mini.h"
#include "Kvutils_winvsbcb.h"

namespace {

bool IsSlash(char c)
{
    return c == '/' || c == '\\';
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// base + "/" + path, without doubling the "/" of a base that is the root.
std::string JoinBaseAndPath(const std::string& base, const std::string& path)
{
    if (!base.empty() && base.back() == '/')
        return base + path;
    return base + "/" + path;
}

} // namespace

std::string StripOuterSlashes(std::string text)
{
    // A leading "/" makes a path absolute and stays; a single leading "\" goes, and a
    // doubled one is kept whole.
    if (!text.empty() && text[0] == '\\' && (text.size() == 1 || !IsSlash(text[1])))
        text.erase(0, 1);
    if (!text.empty() && IsSlash(text.back()))
        text.pop_back();
    return text;
}

std::string MakeRelativePath(std::string path, std::string base)
{
    base = StripOuterSlashes(base);
    // File names are case-sensitive here, so the base matches in its own letter case,
    // and only where a folder name of the path ends: "/data" is no prefix of
    // "/database/x". Otherwise the relative path would resolve to another file.
    if (base.empty() || !StartsWith(path, base))
        return path;
    std::string rest = path.substr(base.size());
    const bool endsAtSeparator = base.back() == '/' || rest.empty() || rest[0] == '/';
    if (!endsAtSeparator)
        return path;
    // Every separator and "./" at the front goes: a doubled separator left behind
    // would make the remainder an absolute path, which names another file.
    std::string::size_type start = 0;
    for (;;) {
        if (start < rest.size() && rest[start] == '/')
            ++start;
        else if (rest.compare(start, 2, "./") == 0)
            start += 2;
        else
            break;
    }
    return rest.substr(start);
}

std::string MakeAbsolutePath(std::string path, std::string base)
{
    if (StartsWith(path, "/"))
        return path;
    if (StartsWith(path, "./"))
        path.erase(0, 2);
    return JoinBaseAndPath(StripOuterSlashes(base), path);
}

void SplitPath(const std::string& path, std::string& folder, std::string& name, std::string& extension)
{
    folder = path;
    name.clear();
    extension.clear();
    PopLastField(folder, name, '/');
    PopLastField(name, extension, '.');
    if (name.empty()) {
        name = extension;
        extension.clear();
    }
}

void NormalizeSlashes(std::string& path)
{
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    if (!path.empty() && path.back() == '/')
        path.pop_back();
}

bool PathInList(const std::string& path, const std::string& pathList)
{
    if (path.empty())
        return false;
    std::string wanted = LowerCaseAscii(path);
    NormalizeSlashes(wanted);
    std::string_view rest = pathList;
    std::string_view listed;
    while (TakeFirstField(rest, listed, '|')) {
        std::string item = LowerCaseAscii(std::string(listed));
        NormalizeSlashes(item);
        if (item == wanted)
            return true;
    }
    return false;
}

std::string ParentFolder(const std::string& path)
{
    // The first character is never looked at, and a trailing separator is not the one
    // that decides.
    for (std::string::size_type i = path.size(); i-- > 1;) {
        if (IsSlash(path[i]) && i != path.size() - 1)
            return path.substr(0, i);
    }
    return path;
}

void AddTrailingBackslash(std::string& path)
{
    if (!path.empty() && !IsSlash(path.back()))
        path += '/';
}
