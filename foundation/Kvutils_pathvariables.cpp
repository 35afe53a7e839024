// Path variables: "%NAME%" tokens in paths that users and configuration files write.

#include "Kvutils_mini.h"
#include "Kvutils_win.h"
#include "Kvutils_win_mini.h"

#include <cstdlib>

namespace {

constexpr int kProgramFolderPasses = 26;

struct SpecialFolderVariable {
    const char* token;
    int folderNumber;
    int fallBack;
};

// Expanded in this order: a later step sees what an earlier one inserted.
constexpr SpecialFolderVariable kSpecialFolderVariables[] = {
    {"%SystemDirectory%", CSIDL_SYSTEM, -1},
    {"%MyDocuments%", CSIDL_PERSONAL, -1},
    {"%MyPictures%", CSIDL_MYPICTURES, -1},
    {"%ProgramFiles%", CSIDL_PROGRAM_FILES, -1},
    {"%ProgramFilesX86%", CSIDL_PROGRAM_FILESX86, -1},
    {"%StartMenu%", CSIDL_STARTMENU, -1},
    {"%Favorites%", CSIDL_FAVORITES, -1},
    {"%MYDOCUMENTS%", CSIDL_PERSONAL, -1},
    {"%MYPICTURES%", CSIDL_MYPICTURES, -1},
    {"%APPDATA%", CSIDL_APPDATA, CSIDL_PERSONAL},
    {"%PROFILE%", CSIDL_PROFILE, CSIDL_PERSONAL},
    {"%COMMONAPPDATA%", CSIDL_COMMON_APPDATA, CSIDL_PERSONAL},
    {"%Drives%", CSIDL_DRIVES, -1},
};

constexpr std::string::size_type kMaxTokenLength = 2023;

// The program folder without its trailing "/"; empty for the root, which has no
// such form.
std::string ProgramFolderValue()
{
    std::string folder = ProgramFolder();
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The drive root of the program folder. Every absolute path lies on the one root
// "/"; as with a program standing in a drive root, a program in "/" itself gives no
// value.
std::string ProgramDriveValue()
{
    const std::string folder = ProgramFolder();
    return folder.size() > 1 && folder[0] == '/' ? "/" : "";
}

std::string ProgramFolderTokenValue(const std::string& token)
{
    if (token == "%APPDIR%")
        return ProgramFolderValue();
    if (token == "%APPDRIVE%")
        return ProgramDriveValue();
    return {};
}

} // namespace

std::string ExpandPathText(const char* text)
{
    if (text == nullptr)
        return {};
    // Environment variables first, as the system expands them: "%NAME%" of a set
    // variable takes its value, any other token stays as written.
    const std::string source = text;
    std::string expanded;
    std::string::size_type pos = 0;
    while (pos < source.size()) {
        const auto open = source.find('%', pos);
        if (open == std::string::npos) {
            expanded.append(source, pos, std::string::npos);
            break;
        }
        expanded.append(source, pos, open - pos);
        const auto close = source.find('%', open + 1);
        if (close == std::string::npos) {
            expanded.append(source, open, std::string::npos);
            break;
        }
        const std::string name = source.substr(open + 1, close - open - 1);
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value != nullptr)
            expanded += value;
        else
            expanded.append(source, open, close - open + 1);
        pos = close + 1;
    }
    ExpandPathVariables(expanded);
    return expanded;
}

void ExpandPathVariables(std::string& text)
{
    if (text.find('%') == std::string::npos)
        return;
    ReplaceEnvironmentVariable(text, "%SystemRoot%");
    ReplaceEnvironmentVariable(text, "%WinDir%");
    for (const SpecialFolderVariable& variable : kSpecialFolderVariables)
        ReplaceSpecialFolderVariable(text, variable.token, variable.folderNumber, variable.fallBack);
    ExpandProgramFolderVariables(text);
}

void ReplaceEnvironmentVariable(std::string& text, const std::string& token)
{
    if (text.find(token) == std::string::npos)
        return;
    if (token.size() <= 2 || token.size() > kMaxTokenLength)
        return;
    const std::string name = token.substr(1, token.size() - 2);
    const char* value = std::getenv(name.c_str());
    ReplaceAll(text, token, value != nullptr ? value : "");
}

void ReplaceSpecialFolderVariable(std::string& text, const std::string& token, int folderNumber, int fallBack)
{
    if (token.empty() || text.find(token) == std::string::npos)
        return;
    std::string value = SpecialFolderPath(folderNumber);
    if (value.empty() && fallBack != -1)
        value = SpecialFolderPath(fallBack);
    ReplaceAll(text, token, value);
}

void ExpandProgramFolderVariables(std::string& text)
{
    if (text.find('%') == std::string::npos)
        return;
    // Only the first pair of percent signs is ever looked at: a token without a value
    // there ends the walk.
    for (int pass = 0; pass < kProgramFolderPasses; ++pass) {
        const auto open = text.find('%');
        if (open == std::string::npos)
            return;
        const auto close = text.find('%', open + 1);
        if (close == std::string::npos)
            return;
        const std::string token = text.substr(open, close - open + 1);
        const std::string value = ProgramFolderTokenValue(token);
        if (value.empty())
            return;
        text = text.substr(0, open) + value + text.substr(close + 1);
    }
}
