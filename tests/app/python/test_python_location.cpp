/*
 * Checks how PythonSettings (mode, path text, program folder, linked prefix) become a Python home,
 * an interpreter path and a zip path. It also checks how a start method is picked for a script and
 * how an interpreter is found on disk. The helpers build fake layouts in a temp folder: a folder
 * counts as a home through lib/<PythonLibFolderName()>, and as having an interpreter through an
 * executable bin/python3. PythonHome can write back to settings.pathText, so a test fills the
 * settings first and queries them after.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "PythonLocation.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Lays out a Python home below the folder: lib/python3.N and an executable bin/python3.
void MakeHome(const TempFolder& temp, const std::string& home, bool withInterpreter = true)
{
    // Without this lib folder a folder is not taken as a home; the "nolib" cases in
    // ReadinessPerMode depend on that.
    fs::create_directories(temp.file(home + "/lib/" + PythonLibFolderName()));
    // Passing false gives a home that PythonHomeFound accepts but PythonExeFound rejects.
    if (withInterpreter) {
        const std::string exe = temp.write(home + "/bin/python3", "#!/bin/sh\n");
        fs::permissions(exe, fs::perms::owner_all);
    }
}

PythonSettings SettingsFor(const TempFolder& temp, int mode, const std::string& pathText)
{
    PythonSettings settings;
    settings.mode = mode;
    settings.pathText = pathText;
    // The trailing slash matters because relative path texts are joined to this folder, e.g. "rel"
    // becomes prog/rel.
    settings.programFolder = temp.file("prog/");
    // The prefix folder exists only if a test makes it, so each test decides whether the fallback
    // can succeed.
    settings.linkedPrefix = temp.file("prefix");
    // Created even when no home is made, so relative lookups always have an existing base.
    fs::create_directories(settings.programFolder);
    return settings;
}

TEST(PythonLocation, EmptyPathUsesTheProgramsOwnPythonAndShowsItRelative)
{
    TempFolder temp;
    MakeHome(temp, "prog/Tools/Python3");
    // With empty path text the program's own Tools/Python3 is used, and PythonHome rewrites
    // settings.pathText to the relative "Tools/Python3".
    PythonSettings settings = SettingsFor(temp, PythonModeChildProcess, "");
    EXPECT_EQ(PythonHome(settings), temp.file("prog/Tools/Python3"));
    EXPECT_EQ(settings.pathText, "Tools/Python3");
    EXPECT_EQ(PythonExePath(settings), temp.file("prog/Tools/Python3/bin/python3"));
}

TEST(PythonLocation, EmptyPathFallsBackToTheLinkedPrefix)
{
    TempFolder temp;
    MakeHome(temp, "prefix");
    // Without Tools/Python3 an empty path falls back to the linked prefix, and pathText stays
    // empty, unlike the Tools case.
    PythonSettings settings = SettingsFor(temp, PythonModeEmbedded, "");
    EXPECT_EQ(PythonHome(settings), temp.file("prefix"));
    EXPECT_EQ(settings.pathText, "");
}

TEST(PythonLocation, PathTextNamesTheHomeInSeveralWays)
{
    TempFolder temp;
    MakeHome(temp, "py");
    MakeHome(temp, "prog/rel");
    const struct {
        std::string path;
        std::string home;
    } cases[] = {
        {temp.file("py/bin/python3"), temp.file("py")},
        {temp.file("py/"), temp.file("py")},
        {temp.file("py"), temp.file("py")},
        {temp.file("py/bin"), temp.file("py")},
        {temp.file("py/bin/"), temp.file("py")},
        {"rel", temp.file("prog/rel")},
        {"rel/bin/python3", temp.file("prog/rel")},
        {temp.file("nothing"), ""},
        {temp.file("py/lib"), ""},
    };
    // Every spelling resolves to the same home: the interpreter file, the folder with or without a
    // slash, or its bin folder with or without a slash. A missing folder or the lib folder gives
    // "", and pathText is left exactly as typed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        PythonSettings settings = SettingsFor(temp, PythonModeChildProcess, c.path);
        EXPECT_EQ(PythonHome(settings), c.home);
        EXPECT_EQ(settings.pathText, c.path);
    }
}

TEST(PythonLocation, ReadinessPerMode)
{
    TempFolder temp;
    MakeHome(temp, "nointerp", false);
    fs::create_directories(temp.file("nolib/bin"));
    const struct {
        int mode;
        std::string path;
        bool homeFound;
        bool exeFound;
    } cases[] = {
        {PythonModeChildProcess, temp.file("nointerp"), true, false},
        {PythonModeEmbedded, temp.file("nointerp"), true, false},
        {PythonModeChildProcess, temp.file("nolib"), false, false},
        {PythonModeEmbedded, temp.file("nolib"), false, false},
        {PythonModeDirect, temp.file("nolib"), true, true},
    };
    // Child-process and embedded modes need lib for the home and an executable bin/python3 for the
    // interpreter. Direct mode reports both as found even for a folder that lacks lib.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        PythonSettings settings = SettingsFor(temp, c.mode, c.path);
        EXPECT_EQ(PythonHomeFound(settings), c.homeFound);
        EXPECT_EQ(PythonExeFound(settings), c.exeFound);
    }
}

TEST(PythonLocation, ModeDirectKnowsNoPython)
{
    TempFolder temp;
    MakeHome(temp, "py");
    // Direct mode yields empty home, interpreter and zip paths even when the path text names a
    // valid home.
    PythonSettings settings = SettingsFor(temp, PythonModeDirect, temp.file("py"));
    EXPECT_EQ(PythonHome(settings), "");
    EXPECT_EQ(PythonExePath(settings), "");
    EXPECT_EQ(PythonZipPath(settings), "");
}

TEST(PythonLocation, ZipPathOnlyWithoutAHome)
{
    TempFolder temp;
    temp.write("prog/Tools/Python3.zip", "PK");
    // With empty path text and no home, the zip path is Tools/Python3.zip in the program folder,
    // and the home is not found.
    PythonSettings settings = SettingsFor(temp, PythonModeEmbedded, "");
    EXPECT_EQ(PythonZipPath(settings), temp.file("prog/Tools/Python3.zip"));
    EXPECT_FALSE(PythonHomeFound(settings));

    temp.write("other.ZIP", "PK");
    // A path text naming a zip file is used as given; the upper-case ".ZIP" extension is accepted.
    settings = SettingsFor(temp, PythonModeEmbedded, temp.file("other.ZIP"));
    EXPECT_EQ(PythonZipPath(settings), temp.file("other.ZIP"));

    MakeHome(temp, "prog/Tools/Python3");
    settings = SettingsFor(temp, PythonModeEmbedded, "");
    // Once Tools/Python3 is a real home, the zip path becomes that folder rather than the zip
    // file.
    EXPECT_EQ(PythonZipPath(settings), temp.file("prog/Tools/Python3"));
}

TEST(PythonLocation, ScriptStartTable)
{
    const struct {
        int mode;
        const char* program;
        bool embeddable;
        const char* pythonExe;
        ScriptStart start;
    } cases[] = {
        {0, "/t/s.py", true, "/usr/bin/python3", ScriptStart::PythonChild},
        {0, "/t/s.py", true, "", ScriptStart::Direct},
        {0, "/t/s.PY", true, "/usr/bin/python3", ScriptStart::Direct},
        {1, "/t/s.py", true, "/usr/bin/python3", ScriptStart::Embedded},
        {1, "/t/s.py", true, "", ScriptStart::Embedded},
        {1, "/t/s.py", false, "/usr/bin/python3", ScriptStart::PythonChild},
        {1, "/t/s.PY", true, "/usr/bin/python3", ScriptStart::Direct},
        {1, "/t/convert", true, "/usr/bin/python3", ScriptStart::Direct},
        {2, "/t/s.py", true, "", ScriptStart::Direct},
    };
    // From the table: mode 0 runs a .py script under the interpreter when one is known, and
    // directly otherwise. Mode 1 embeds when the script is embeddable, even without an
    // interpreter, and otherwise uses a child. Mode 2 always starts directly. ".PY" and files
    // without .py always start directly, so the extension check is case-sensitive.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.program);
        EXPECT_EQ(ChooseScriptStart(c.mode, c.program, c.embeddable, c.pythonExe), c.start);
    }
}

TEST(PythonLocation, DetectLooksInToolsThenPrefixThenPath)
{
    TempFolder temp;
    MakeHome(temp, "onpath");
    // The two leading colons give empty PATH entries, and "empty" names a folder that does not
    // exist; both must be skipped before onpath/bin is found.
    const std::string pathVariable = "::" + temp.file("empty") + ":" + temp.file("onpath/bin");
    EXPECT_EQ(DetectPythonExe(temp.file("Tools"), temp.file("prefix"), pathVariable),
              temp.file("onpath/bin/python3"));
    MakeHome(temp, "prefix");
    // Homes are added from lowest to highest priority, so each new one must win: the prefix beats
    // PATH, Tools/python3 beats the prefix, and Tools/python beats Tools/python3.
    EXPECT_EQ(DetectPythonExe(temp.file("Tools"), temp.file("prefix"), pathVariable),
              temp.file("prefix/bin/python3"));
    MakeHome(temp, "Tools/python3");
    EXPECT_EQ(DetectPythonExe(temp.file("Tools"), temp.file("prefix"), pathVariable),
              temp.file("Tools/python3/bin/python3"));
    MakeHome(temp, "Tools/python");
    // The tools folder is also accepted with a trailing slash.
    EXPECT_EQ(DetectPythonExe(temp.file("Tools/"), temp.file("prefix"), pathVariable),
              temp.file("Tools/python/bin/python3"));
    // With nothing in the tools folder, no prefix and an empty PATH, the result is "".
    EXPECT_EQ(DetectPythonExe(temp.file("none"), temp.file("none"), ""), "");
}

TEST(PythonLocation, DetectSkipsFilesThatCannotRun)
{
    TempFolder temp;
    temp.write("plain/python3", "not executable");
    // A file named python3 on PATH without execute permission is passed over, leaving "".
    EXPECT_EQ(DetectPythonExe(temp.file("none"), "", temp.file("plain")), "");
}

} // namespace
