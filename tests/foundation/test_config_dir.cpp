/*
 * Tests how KV_GetConfigDirectory chooses the settings folder and the helpers around it. The
 * fixture builds a program folder and a home folder inside a temporary folder, points HOME at the
 * home folder, clears the other folder variables and redirects the program folder. The key file
 * ConfigDir.ini, or ConfigDir_Default.ini, in the program folder supplies PORTABLE and CONFIGDIR
 * lines, which are parsed by ReadConfigDirKey. The later tests cover the writability probe
 * IsFolderWritable, copying the shipped settings file, seeding folders from templates, filling
 * folder trees and RemoveVirtualStoreCopy.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "KvConfigDir.h"
#include "Kvutils_win.h"
#include "Kvutils_win_mini.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Passed as the sub-folder argument. It is appended to the documents folder and to a bare
// %APPDATA%, but not to an explicit CONFIGDIR path.
const char* const kSubFolder = "Corvandel/Morvanta";

// A program folder and a home folder below one temporary folder; the documents
// folder is HOME/Documents and the application-data folder HOME/.config.
class ConfigDirTest : public ::testing::Test
{
protected:
    // HOME is set and XDG_CONFIG_HOME, APPDATA and EXEDIR are cleared before any test runs.
    // Without this, the machine's own values would change the folder that is chosen.
    ConfigDirTest()
    {
        environment.set("HOME", temp.path() + "home");
        for (const char* name : {"XDG_CONFIG_HOME", "APPDATA", "EXEDIR"})
            environment.unset(name);
        fs::create_directories(programFolder);
        fs::create_directories(temp.path() + "home");
        OverrideProgramFolderForTesting(programFolder);
    }
    // An empty override restores the real program folder, so later tests are not affected.
    ~ConfigDirTest() override { OverrideProgramFolderForTesting(""); }

    void WriteKeyFile(const std::string& name, const std::string& text) { temp.write("prog/" + name, text); }

    // Holds one call's result: writable is the return value, and folder and portable are the
    // output arguments.
    struct Choice {
        bool writable = false;
        std::string folder;
        bool portable = false;
    };
    Choice Choose(bool create = true)
    {
        Choice choice;
        // The flag is set to true before the call. Tests that expect false therefore prove the
        // call overwrites it rather than keeping the caller's value.
        choice.portable = true;
        choice.writable = KV_GetConfigDirectory("", choice.folder, create, "Morvanta", kSubFolder, choice.portable);
        return choice;
    }

    TempFolder temp;
    // These paths use temp, so temp must stay declared above them; members are initialised in
    // declaration order.
    const std::string programFolder = temp.path() + "prog/";
    const std::string documentsDefault = temp.path() + "home/Documents/Corvandel/Morvanta/";
    const std::string appDataFolder = temp.path() + "home/.config/";
    ScopedEnvironment environment;
};

// Keys match case by case against the trimmed text before the first '=', and the value is trimmed
// too. The first matching line wins, and lines starting with // are skipped. A key alone counts as
// found with an empty value, but "X=" does not count. The last two cases show that a key is found
// on the line after a 3000-byte line, and also right after 2022 bytes on the same line.
TEST(ReadConfigDirKey, FollowsTheKeyFileRules)
{
    struct Case {
        const char* what;
        std::string text;
        std::string key;
        bool found;
        std::string value;
    };
    const std::string longLine(3000, 'a');
    const std::string fullPiece(2022, 'x');
    const std::vector<Case> cases = {
        {"value", "PORTABLE=1\r\n", "PORTABLE", true, "1"},
        {"key alone", "PORTABLE\n", "PORTABLE", true, ""},
        {"blanks around", "  CONFIGDIR =  /x/y \t \r\n", "CONFIGDIR", true, "/x/y"},
        {"first line wins", "CONFIGDIR=first\nCONFIGDIR=second\n", "CONFIGDIR", true, "first"},
        {"comment", "// PORTABLE=1\n//PORTABLE=1\n", "PORTABLE", false, ""},
        {"letter case", "portable=1\n", "PORTABLE", false, ""},
        {"last line without end", "X=1\nCONFIGDIR=/x/caf\xC3\xA9", "CONFIGDIR", true, "/x/caf\xC3\xA9"},
        {"quoted equals sign", "\"A=B\"=v\n", "\"A=B\"", true, "v"},
        {"too short", "X=\n", "X", false, ""},
        {"junk before", std::string("\x00\x01\xff junk\n", 9) + "PORTABLE=yes", "PORTABLE", true, "yes"},
        {"long line", longLine + "\nPORTABLE=2\n", "PORTABLE", true, "2"},
        {"piece of a long line", fullPiece + "PORTABLE=3\n", "PORTABLE", true, "3"},
    };
    TempFolder temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = temp.write("keys.ini", c.text);
        // The value starts as "stale" to show it is cleared even when the key is not found.
        std::string value = "stale";
        EXPECT_EQ(ReadConfigDirKey(path, c.key, value), c.found);
        EXPECT_EQ(value, c.value);
    }
    std::string value = "stale";
    // A missing file counts as a miss, and the value is still cleared.
    EXPECT_FALSE(ReadConfigDirKey(temp.file("missing.ini"), "PORTABLE", value));
    EXPECT_EQ(value, "");
}

// Without a key file, the per-user documents folder is chosen and created. The probe file used to
// test writability is removed again afterwards.
TEST_F(ConfigDirTest, WithoutKeyFileCreatesThePerUserFolder)
{
    const Choice choice = Choose();
    EXPECT_TRUE(choice.writable);
    EXPECT_FALSE(choice.portable);
    EXPECT_EQ(choice.folder, documentsDefault);
    EXPECT_TRUE(fs::is_directory(documentsDefault));
    EXPECT_FALSE(fs::exists(documentsDefault + "testing_configdir_writability.dat"));
}

TEST_F(ConfigDirTest, PortableValues)
{
    // Only the exact values "false" and "FALSE" turn portable mode off, so "False" and a bare key
    // still count as portable. A portable choice is the program folder itself.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"PORTABLE=1", true},     {"PORTABLE=yes", true},  {"PORTABLE=False", true},
        {"PORTABLE", true},       {"PORTABLE=false", false}, {"PORTABLE=FALSE", false},
    };
    for (const auto& [line, portable] : cases) {
        SCOPED_TRACE(line);
        WriteKeyFile("ConfigDir.ini", line + "\r\n");
        const Choice choice = Choose();
        EXPECT_EQ(choice.portable, portable);
        EXPECT_EQ(choice.folder, portable ? programFolder : documentsDefault);
        EXPECT_TRUE(choice.writable);
    }
}

// ConfigDir_Default.ini is read only when ConfigDir.ini is missing. A user file with nothing but a
// comment still takes over, and that gives per-user mode.
TEST_F(ConfigDirTest, DefaultKeyFileOnlyWhenTheUserFileIsMissing)
{
    WriteKeyFile("ConfigDir_Default.ini", "PORTABLE=1\n");
    EXPECT_TRUE(Choose().portable);
    WriteKeyFile("ConfigDir.ini", "// no keys here\n");
    EXPECT_FALSE(Choose().portable);
}

// "." means the program folder. A relative path is joined to the program folder as written, so
// "./Config" gives "prog//Config/". %EXEDIR% already ends in a slash. A bare %APPDATA% gets the
// sub-folder, while %APPDATA%/Mine does not. An absolute path only gains a trailing slash.
TEST_F(ConfigDirTest, ConfigDirValueForms)
{
    struct Case {
        std::string value;
        std::string folder;
    };
    const std::vector<Case> cases = {
        {".", programFolder},
        {"./Config", programFolder + "/Config/"},
        {"%EXEDIR%data", programFolder + "data/"},
        {"%APPDATA%", appDataFolder + "Corvandel/Morvanta/"},
        {"%APPDATA%/Mine", appDataFolder + "Mine/"},
        {temp.path() + "elsewhere/deeper", temp.path() + "elsewhere/deeper/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WriteKeyFile("ConfigDir.ini", "CONFIGDIR=" + c.value + "\n");
        const Choice choice = Choose();
        EXPECT_EQ(choice.folder, c.folder);
        EXPECT_TRUE(choice.writable);
        EXPECT_TRUE(fs::is_directory(c.folder));
    }
}

TEST_F(ConfigDirTest, FolderVariableThatAlreadyNamesTheProgramGetsNoSubFolder)
{
    // The variable names a folder whose name contains the program name, so CONFIGDIR=%APPDATA%
    // uses that folder without adding the sub-folder.
    environment.set("XDG_CONFIG_HOME", temp.path() + "Morvanta-settings");
    WriteKeyFile("ConfigDir.ini", "CONFIGDIR=%APPDATA%\n");
    EXPECT_EQ(Choose().folder, temp.path() + "Morvanta-settings/");
}

TEST_F(ConfigDirTest, EmptyExpansionKeepsTheDefault)
{
    // A variable that is not set expands to nothing, and the per-user default is kept.
    WriteKeyFile("ConfigDir.ini", "CONFIGDIR=%Drives%\n");
    EXPECT_EQ(Choose().folder, documentsDefault);
}

TEST_F(ConfigDirTest, FolderThatCannotBeCreatedFallsBack)
{
    // A file named blocker stands where a parent folder would have to be, so the CONFIGDIR folder
    // cannot be created. In portable mode, the choice falls back to the program folder.
    temp.write("blocker", "a file where a folder would have to be");
    WriteKeyFile("ConfigDir.ini", "PORTABLE=1\nCONFIGDIR=" + temp.path() + "blocker/config\n");
    Choice choice = Choose();
    EXPECT_EQ(choice.folder, programFolder);
    EXPECT_TRUE(choice.writable);

    // Per user, the fall-back is the documents folder; it is not created there, so
    // the caller learns that the folder it got is not writable yet.
    WriteKeyFile("ConfigDir.ini", "CONFIGDIR=" + temp.path() + "blocker/config\n");
    choice = Choose();
    EXPECT_EQ(choice.folder, documentsDefault);
    EXPECT_FALSE(choice.writable);
    EXPECT_FALSE(fs::exists(documentsDefault));
}

TEST_F(ConfigDirTest, UnwritableFolderGivesWayToTheDocumentsFolder)
{
    // Even root cannot create files in /proc.
    if (!fs::is_directory("/proc"))
        GTEST_SKIP() << "no /proc";
    // /proc exists but takes no files. The choice falls back to the documents folder, which reads
    // as not writable until that folder exists.
    WriteKeyFile("ConfigDir.ini", "CONFIGDIR=/proc\n");
    EXPECT_EQ(Choose().folder, documentsDefault);
    EXPECT_FALSE(Choose().writable);
    fs::create_directories(documentsDefault);
    EXPECT_TRUE(Choose().writable);
}

// A link or a FIFO left at the probe's name: the link's target keeps its bytes and
// the FIFO does not hold the choice (the alarm ends a test that hangs there).
TEST_F(ConfigDirTest, WhateverStandsAtTheProbeNameIsReplacedNotWrittenThrough)
{
    // The probe name is taken in three ways in turn: a link to a user file, a FIFO, and a plain
    // stale file. After each probe, whatever stood there is gone.
    const std::string folder = temp.path() + "probe/";
    fs::create_directories(folder);
    const std::string probe = folder + "testing_configdir_writability.dat";
    const std::string target = temp.write("thesis.txt", "my work");
    fs::create_symlink(target, probe);
    EXPECT_TRUE(IsFolderWritable(folder));
    EXPECT_EQ(temp.read("thesis.txt"), "my work");
    EXPECT_FALSE(fs::exists(fs::symlink_status(probe)));

    // Opening a FIFO for writing can block until a reader appears. The alarm set on the next line
    // ends the process if the probe waits there.
    ASSERT_EQ(::mkfifo(probe.c_str(), 0600), 0);
    ::alarm(20);
    EXPECT_TRUE(IsFolderWritable(folder));
    ::alarm(0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(probe)));

    temp.write("probe/testing_configdir_writability.dat", "stale");
    EXPECT_TRUE(IsFolderWritable(folder));
    EXPECT_FALSE(fs::exists(probe));
}

TEST_F(ConfigDirTest, WithoutCreateAMissingFolderIsNotMade)
{
    // With create false, the missing documents folder is still the folder returned, but nothing is
    // made and the result is not writable.
    const Choice choice = Choose(false);
    EXPECT_FALSE(choice.writable);
    EXPECT_EQ(choice.folder, documentsDefault);
    EXPECT_FALSE(fs::exists(documentsDefault));
}

// An empty source folder means the program folder. The fourth argument lets the missing
// destination be created. An existing copy is never overwritten, and a destination that cannot be
// created gives false.
TEST_F(ConfigDirTest, SettingsFileIsCopiedOnceAndNeverReplaced)
{
    const std::string destination = temp.path() + "config/";
    // Nothing to copy yet.
    EXPECT_TRUE(CopySettingsFileToConfigDir("", "Morvanta.ini", destination, true));
    EXPECT_FALSE(fs::exists(destination));

    temp.write("prog/Morvanta.ini", "shipped");
    EXPECT_FALSE(CopySettingsFileToConfigDir("", "Morvanta.ini", destination, false));
    EXPECT_TRUE(CopySettingsFileToConfigDir("", "Morvanta.ini", destination, true));
    EXPECT_EQ(temp.read("config/Morvanta.ini"), "shipped");

    temp.write("config/Morvanta.ini", "the user's own");
    EXPECT_TRUE(CopySettingsFileToConfigDir("", "Morvanta.ini", destination, true));
    EXPECT_EQ(temp.read("config/Morvanta.ini"), "the user's own");

    // Source and destination in one folder: nothing happens, the source stays.
    EXPECT_TRUE(CopySettingsFileToConfigDir(programFolder, "Morvanta.ini", programFolder, true));
    EXPECT_EQ(temp.read("prog/Morvanta.ini"), "shipped");

    temp.write("blocker", "x");
    EXPECT_FALSE(CopySettingsFileToConfigDir("", "Morvanta.ini", temp.path() + "blocker/sub", true));
}

// The template tree is copied from the program folder only when the target folder is new, and
// links inside it are skipped. An empty template folder just creates the folder. A parent that is
// a file makes the call fail.
TEST_F(ConfigDirTest, FolderIsSeededFromItsTemplateOnlyWhenNew)
{
    temp.write("prog/ProjectData/template.mvqproject", "template");
    temp.write("prog/ProjectData/Samples/one.txt", "one");
    temp.write("prog/outside/secret.txt", "outside");
    fs::create_directory_symlink(programFolder + "outside", programFolder + "ProjectData/Linked");
    fs::create_symlink(programFolder + "outside/secret.txt", programFolder + "ProjectData/link.txt");
    const std::string config = temp.path() + "config/";

    EXPECT_TRUE(EnsureFolderFromTemplate("ProjectData", config, programFolder));
    EXPECT_EQ(temp.read("config/ProjectData/template.mvqproject"), "template");
    EXPECT_EQ(temp.read("config/ProjectData/Samples/one.txt"), "one");
    EXPECT_FALSE(fs::exists(config + "ProjectData/Linked"));
    EXPECT_FALSE(fs::exists(config + "ProjectData/link.txt"));

    // An existing folder is left as the user keeps it.
    fs::remove(config + "ProjectData/template.mvqproject");
    EXPECT_TRUE(EnsureFolderFromTemplate("ProjectData", config, programFolder));
    EXPECT_FALSE(fs::exists(config + "ProjectData/template.mvqproject"));

    EXPECT_TRUE(EnsureFolderFromTemplate("Backups", config, ""));
    EXPECT_TRUE(fs::is_directory(config + "Backups"));

    temp.write("blocker", "x");
    EXPECT_FALSE(EnsureFolderFromTemplate("Temp", temp.path() + "blocker", ""));
}

// Missing files are copied, and existing files are kept. An existing sub-folder is not entered at
// all.
TEST_F(ConfigDirTest, CopyFolderTreeFillsGapsWithoutReplacing)
{
    temp.write("source/a.txt", "new a");
    temp.write("source/b.txt", "new b");
    temp.write("source/sub/c.txt", "new c");
    temp.write("target/a.txt", "kept a");
    fs::create_directories(temp.path() + "target/sub");

    CopyFolderTree(temp.path() + "source", temp.path() + "target");
    EXPECT_EQ(temp.read("target/a.txt"), "kept a");
    EXPECT_EQ(temp.read("target/b.txt"), "new b");
    // An existing sub-folder counts as seeded already.
    EXPECT_FALSE(fs::exists(temp.path() + "target/sub/c.txt"));
}

// RemoveVirtualStoreCopy returns false for a plain file and for the root, and both stay in place.
TEST_F(ConfigDirTest, VirtualStoreRemovalDeletesNothing)
{
    const std::string file = temp.write("prog/Morvanta.ini", "shipped");
    EXPECT_FALSE(RemoveVirtualStoreCopy(file));
    EXPECT_FALSE(RemoveVirtualStoreCopy("/"));
    EXPECT_TRUE(fs::exists(file));
}

} // namespace
