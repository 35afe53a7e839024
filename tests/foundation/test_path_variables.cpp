/*
 * Checks how special-folder numbers map to Linux folders and how path texts with %NAME% tokens are
 * expanded. The fixture points HOME at a fresh temporary folder, unsets the XDG and Windows-style
 * variables, and sets the program folder to /opt/Tools/App/. TearDown clears that override again.
 * The tests call SpecialFolderPath with and without XDG variables and a user-dirs.dirs file,
 * ExpandPathVariables through the Expanded helper, and ExpandPathText and
 * ReplaceEnvironmentVariable directly against the environment.
 */
#include <string>

#include <gtest/gtest.h>

#include "Kvutils_win.h"
#include "Kvutils_win_mini.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

namespace {

// A home folder of its own, XDG variables unset, and the program standing in
// /opt/Tools/App/.
class PathVariablesTest : public ::testing::Test
{
protected:
    // Every expected home-based folder below is built from m_home, so HOME must point at it. FOO
    // is cleared because table cases rely on %FOO% staying unexpanded.
    void SetUp() override
    {
        // The temporary folder path already ends with a separator: user-dirs.dirs is written to
        // home/.config under it and must be found as $HOME/.config.
        m_home = m_dir.path() + "home";
        m_environment.set("HOME", m_home);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "APPDATA", "WinDir", "SystemRoot", "FOO"})
            m_environment.unset(name);
        // The trailing slash is not kept in the tokens: the table test expects %APPDIR% to give
        // /opt/Tools/App and %APPDRIVE% to give /.
        OverrideProgramFolderForTesting("/opt/Tools/App/");
    }
    // An empty folder undoes the override from SetUp.
    void TearDown() override { OverrideProgramFolderForTesting(""); }

    // Puts the file where the default XDG config folder lies under the temporary home.
    void WriteUserDirs(const std::string& lines) { m_dir.write("home/.config/user-dirs.dirs", lines); }

    // Wraps the in-place ExpandPathVariables so cases can compare a returned value.
    std::string Expanded(std::string text)
    {
        ExpandPathVariables(text);
        return text;
    }

    TempFolder m_dir;
    std::string m_home;
    ScopedEnvironment m_environment;
};

TEST_F(PathVariablesTest, SpecialFoldersComeFromXdg)
{
    // With no XDG setting, documents and pictures get fixed names under home, and COMMON_APPDATA
    // shares LOCAL_APPDATA's folder. Windows-only folders and an unknown number such as 0x7777
    // give an empty string.
    const std::pair<int, std::string> cases[] = {
        {CSIDL_PERSONAL, m_home + "/Documents"},
        {CSIDL_MYPICTURES, m_home + "/Pictures"},
        {CSIDL_PROFILE, m_home},
        {CSIDL_APPDATA, m_home + "/.config"},
        {CSIDL_LOCAL_APPDATA, m_home + "/.local/share"},
        {CSIDL_COMMON_APPDATA, m_home + "/.local/share"},
        {CSIDL_SYSTEM, ""},
        {CSIDL_PROGRAM_FILES, ""},
        {CSIDL_PROGRAM_FILESX86, ""},
        {CSIDL_STARTMENU, ""},
        {CSIDL_FAVORITES, ""},
        {CSIDL_DRIVES, ""},
        {0x7777, ""},
    };
    for (const auto& [number, folder] : cases)
        EXPECT_EQ(SpecialFolderPath(number), folder) << "folder " << number;
}

// The XDG variables replace the home defaults only when absolute, and a trailing slash is dropped
// (/cfg/ gives /cfg). A relative value is ignored in favour of $HOME/.config.
TEST_F(PathVariablesTest, XdgVariablesWinWhenAbsolute)
{
    m_environment.set("XDG_CONFIG_HOME", "/cfg/");
    m_environment.set("XDG_DATA_HOME", "/data");
    EXPECT_EQ(SpecialFolderPath(CSIDL_APPDATA), "/cfg");
    EXPECT_EQ(SpecialFolderPath(CSIDL_LOCAL_APPDATA), "/data");
    EXPECT_EQ(SpecialFolderPath(CSIDL_COMMON_APPDATA), "/data");
    m_environment.set("XDG_CONFIG_HOME", "relative/cfg");
    EXPECT_EQ(SpecialFolderPath(CSIDL_APPDATA), m_home + "/.config");
}

TEST_F(PathVariablesTest, UserDirsNameTheDocumentsAndPicturesFolders)
{
    // A comment line is skipped and $HOME is replaced by the home folder. Backslash-escaped quotes
    // inside the value become plain quotes, and the trailing slash of the pictures folder is
    // dropped.
    WriteUserDirs("# written by xdg-user-dirs-update\n"
                  "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                  "XDG_PICTURES_DIR=\"/srv/Bilder und \\\"Fotos\\\"/\"\n");
    EXPECT_EQ(SpecialFolderPath(CSIDL_PERSONAL), m_home + "/Dokumente");
    EXPECT_EQ(SpecialFolderPath(CSIDL_MYPICTURES), "/srv/Bilder und \"Fotos\"");
}

TEST_F(PathVariablesTest, UserDirsAreReadFromXdgConfigHome)
{
    // The file is read from XDG_CONFIG_HOME instead of $HOME/.config. The pictures key, missing
    // from it, keeps its default.
    m_dir.write("cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    m_environment.set("XDG_CONFIG_HOME", m_dir.path() + "cfg");
    EXPECT_EQ(SpecialFolderPath(CSIDL_PERSONAL), m_home + "/Docs");
    EXPECT_EQ(SpecialFolderPath(CSIDL_MYPICTURES), m_home + "/Pictures");
}

TEST_F(PathVariablesTest, UnusableUserDirsFallBackToTheHomeFolder)
{
    // An unquoted value and a quoted relative path are both rejected, leaving the home defaults.
    WriteUserDirs("XDG_DOCUMENTS_DIR=relative/docs\nXDG_PICTURES_DIR=\"relative\"\n");
    EXPECT_EQ(SpecialFolderPath(CSIDL_PERSONAL), m_home + "/Documents");
    EXPECT_EQ(SpecialFolderPath(CSIDL_MYPICTURES), m_home + "/Pictures");
}

TEST_F(PathVariablesTest, TextsWithoutPercentStayUnchanged)
{
    // Both the in-place and the returning form leave percent-free text untouched, and an empty
    // text stays empty.
    EXPECT_EQ(Expanded("/a/b c/d"), "/a/b c/d");
    EXPECT_EQ(ExpandPathText("/a/b c/d"), "/a/b c/d");
    EXPECT_EQ(ExpandPathText(""), "");
}

TEST_F(PathVariablesTest, ExpandsTheTableInItsOrder)
{
    const std::string documents = m_home + "/Documents";
    // Names match in mixed or upper case but not lower case, and tokens for Windows-only folders
    // are replaced by nothing. The last two cases show %APPDIR% left alone when the unknown %FOO%
    // comes before it, but expanded when it comes first.
    const std::pair<std::string, std::string> cases[] = {
        {"%MyDocuments%/a", documents + "/a"},
        {"%MYDOCUMENTS%/a", documents + "/a"},
        {"%mydocuments%/a", "%mydocuments%/a"},
        {"%MyPictures%|%MYPICTURES%", m_home + "/Pictures|" + m_home + "/Pictures"},
        {"%APPDATA%/x", m_home + "/.config/x"},
        {"%PROFILE%/x", m_home + "/x"},
        {"%COMMONAPPDATA%/Morvanta", m_home + "/.local/share/Morvanta"},
        {"a%Drives%b", "ab"},
        {"a%WinDir%b%SystemRoot%c", "abc"},
        {"%ProgramFiles%%ProgramFilesX86%%StartMenu%%Favorites%%SystemDirectory%x", "x"},
        {"%APPDIR%/y", "/opt/Tools/App/y"},
        {"x%APPDIR%/y", "x/opt/Tools/App/y"},
        {"%APPDRIVE%data", "/data"},
        {"%FOO%/%APPDIR%", "%FOO%/%APPDIR%"},
        {"%APPDIR%/%FOO%", "/opt/Tools/App/%FOO%"},
    };
    for (const auto& [text, expanded] : cases)
        EXPECT_EQ(Expanded(text), expanded) << "text '" << text << "'";
}

TEST_F(PathVariablesTest, LaterStepsSeeWhatEarlierOnesInserted)
{
    // Steps run in sequence on the same text, so the %APPDIR% inside the documents folder is
    // expanded afterwards. Because the program folder starts with a slash, the result holds a
    // doubled slash.
    WriteUserDirs("XDG_DOCUMENTS_DIR=\"/d/%APPDIR%\"\n");
    EXPECT_EQ(Expanded("%MyDocuments%"), "/d//opt/Tools/App");
    m_environment.set("WinDir", "%MyPictures%");
    // The WinDir value %MyPictures% is expanded too, so the WinDir step runs before the pictures
    // step.
    EXPECT_EQ(Expanded("%WinDir%"), m_home + "/Pictures");
}

TEST_F(PathVariablesTest, EnvironmentRowsTakeTheVariable)
{
    // A set WinDir gives its value instead of vanishing as in the table test.
    m_environment.set("WinDir", "/win");
    EXPECT_EQ(Expanded("%WinDir%/x"), "/win/x");
}

TEST_F(PathVariablesTest, EmptyFoldersFallBackToTheDocumentsFolder)
{
    // With HOME unset, %PROFILE% takes the documents folder from user-dirs.dirs and %MyPictures%
    // expands to nothing, giving /x. %APPDATA% still comes from XDG_CONFIG_HOME.
    m_environment.unset("HOME");
    m_environment.set("XDG_CONFIG_HOME", m_dir.path() + "cfg");
    m_dir.write("cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/docs\"\n");
    EXPECT_EQ(Expanded("%PROFILE%/x"), "/docs/x");
    EXPECT_EQ(Expanded("%MyPictures%/x"), "/x");
    EXPECT_EQ(Expanded("%APPDATA%/x"), m_dir.path() + "cfg/x");
}

TEST_F(PathVariablesTest, AProgramInTheRootExpandsNeitherProgramToken)
{
    // A program folder of / leaves both program tokens as written.
    OverrideProgramFolderForTesting("/");
    EXPECT_EQ(Expanded("%APPDIR%/x"), "%APPDIR%/x");
    EXPECT_EQ(Expanded("%APPDRIVE%x"), "%APPDRIVE%x");
}

TEST_F(PathVariablesTest, ProgramTokensStopAfter26Passes)
{
    std::string text, expected;
    // Of 27 tokens only the first 26 are replaced in one call, and the 27th stays as written.
    for (int i = 0; i < 27; ++i) {
        text += "%APPDIR%;";
        expected += i < 26 ? "/opt/Tools/App;" : "%APPDIR%;";
    }
    EXPECT_EQ(Expanded(text), expected);
}

TEST_F(PathVariablesTest, ExpandPathTextPrefersTheEnvironment)
{
    // ExpandPathText uses a set environment variable before the computed folder. %HOME% is an
    // ordinary variable here, while %APPDIR% is still a program token.
    EXPECT_EQ(ExpandPathText("%APPDATA%/m"), m_home + "/.config/m");
    m_environment.set("APPDATA", "/env/appdata");
    EXPECT_EQ(ExpandPathText("%APPDATA%/m"), "/env/appdata/m");
    EXPECT_EQ(ExpandPathText("%HOME%/%APPDIR%"), m_home + "//opt/Tools/App");
}

TEST_F(PathVariablesTest, ExpandPathTextLeavesUnsetVariablesAsWritten)
{
    // Unset or lower-case names stay as written, and the scan goes on past them to the next token.
    // A lone percent sign or an empty %% is kept, and a null text gives an empty string.
    const std::pair<std::string, std::string> cases[] = {
        {"%NOT_SET_ANYWHERE%/x", "%NOT_SET_ANYWHERE%/x"},
        {"%home%/x", "%home%/x"},
        {"%NOT_SET%%HOME%", "%NOT_SET%" + m_home},
        {"50% of %HOME", "50% of %HOME"},
        {"%%", "%%"},
        {"%", "%"},
    };
    for (const auto& [text, expanded] : cases)
        EXPECT_EQ(ExpandPathText(text.c_str()), expanded) << "text '" << text << "'";
    EXPECT_EQ(ExpandPathText(nullptr), "");
}

TEST_F(PathVariablesTest, ReplaceEnvironmentVariableIgnoresAbsentAndShortTokens)
{
    // Only a token that holds more than its two percent signs and names a set variable is
    // replaced.
    std::string text = "%% and %HOME%";
    ReplaceEnvironmentVariable(text, "%%");
    EXPECT_EQ(text, "%% and %HOME%");
    ReplaceEnvironmentVariable(text, "%NOPE%");
    EXPECT_EQ(text, "%% and %HOME%");
    ReplaceEnvironmentVariable(text, "%HOME%");
    EXPECT_EQ(text, "%% and " + m_home);
}

} // namespace
