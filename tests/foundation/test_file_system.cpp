/*
 * Tests the file helpers: three delete variants, folder checks, copying, ForceDirectoryPath, the
 * program folder and its test override, moving into the program folder, and the pluggable source
 * behind ReadMachineRegistryString. Each test works inside its own TempFolder.
 */
#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Kvutils.h"
#include "Kvutils_mini.h"
#include "Kvutils_win.h"
#include "Kvutils_win_mini.h"
#include "Kvutils_winvsbcb.h"
#include "TempFolder.h"

namespace {

using DeleteFunction = bool (*)(const std::string&);

TEST(DeleteFile, EveryVariantDeletesFilesOnly)
{
    // Capture-free lambdas convert to the plain function pointer DeleteFunction. This lets helpers
    // taking const char* and std::string be driven by one loop.
    const std::pair<const char*, DeleteFunction> variants[] = {
        {"DeleteFileIfPresent", [](const std::string& p) { return DeleteFileIfPresent(p.c_str()); }},
        {"DeleteFileChecked", [](const std::string& p) { return DeleteFileChecked(p.c_str()); }},
        {"DeleteFileQuiet", [](const std::string& p) { return DeleteFileQuiet(p); }},
    };
    // Each variant returns true only when a file was removed. It returns false for an already
    // deleted file, an empty folder (which stays) and an empty path.
    for (const auto& [name, erase] : variants) {
        SCOPED_TRACE(name);
        TempFolder dir;
        const std::string file = dir.write("f.txt", "x");
        EXPECT_TRUE(erase(file));
        EXPECT_FALSE(FileExistsPath(file.c_str()));
        EXPECT_FALSE(erase(file));
        std::filesystem::create_directory(dir.file("empty"));
        EXPECT_FALSE(erase(dir.file("empty")));
        EXPECT_TRUE(DirectoryExistsPath(dir.file("empty").c_str()));
        EXPECT_FALSE(erase(""));
    }
}

TEST(DirectoryExistsPath, TrueForFoldersOnly)
{
    TempFolder dir;
    EXPECT_TRUE(DirectoryExistsPath(dir.path().c_str()));
    EXPECT_FALSE(DirectoryExistsPath(dir.write("f", "x").c_str()));
    EXPECT_FALSE(DirectoryExistsPath(dir.file("none").c_str()));
    EXPECT_FALSE(DirectoryExistsPath(""));
}

TEST(CopyFilePath, CopiesAndReplacesTheTarget)
{
    TempFolder dir;
    dir.write("a.txt", "new\xC3\xA9");
    dir.write("b.txt", "old and longer");
    // A shorter source fully replaces a longer target, so no tail of the old text may remain.
    EXPECT_TRUE(CopyFilePath(dir.file("a.txt"), dir.file("b.txt")));
    EXPECT_EQ(dir.read("b.txt"), "new\xC3\xA9");
    EXPECT_FALSE(CopyFilePath(dir.file("none.txt"), dir.file("c.txt")));
    // The target's folder is not created, so copying into a missing folder fails.
    EXPECT_FALSE(CopyFilePath(dir.file("a.txt"), dir.file("missing/c.txt")));
}

TEST(ForceDirectoryPath, CreatesEveryMissingLevel)
{
    TempFolder dir;
    // Doubled and trailing slashes are accepted. Calling again on an existing path, or with an
    // empty path, also succeeds.
    EXPECT_TRUE(ForceDirectoryPath(dir.path() + "a//b/"));
    EXPECT_TRUE(DirectoryExistsPath(dir.file("a/b").c_str()));
    EXPECT_TRUE(ForceDirectoryPath(dir.path() + "a/b"));
    EXPECT_TRUE(ForceDirectoryPath(""));
}

TEST(ForceDirectoryPath, StopsAtALevelThatCannotBeCreated)
{
    TempFolder dir;
    dir.write("file", "x");
    EXPECT_FALSE(ForceDirectoryPath(dir.path() + "file/x"));
    // The levels made before the failing one stay.
    EXPECT_FALSE(ForceDirectoryPath(dir.path() + "made/../file/x"));
    EXPECT_TRUE(DirectoryExistsPath(dir.file("made").c_str()));
}

TEST(ForceDirectoryPath, RelativePathsStartAtTheCurrentFolder)
{
    TempFolder dir;
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const bool made = ForceDirectoryPath("rel/sub");
    // The working folder is restored before any check. A failure therefore cannot leave the rest
    // of the run in the temporary folder.
    std::filesystem::current_path(saved);
    EXPECT_TRUE(made);
    EXPECT_TRUE(DirectoryExistsPath(dir.file("rel/sub").c_str()));
}

class ProgramFolderTest : public ::testing::Test
{
protected:
    // Resets the override after each test, so a test that fails part way cannot leave another
    // program folder in place.
    void TearDown() override { OverrideProgramFolderForTesting(""); }
};

TEST_F(ProgramFolderTest, IsTheFolderOfTheRunningProgram)
{
    char buffer[PATH_MAX] = {};
    // readlink writes no terminating zero. The zeroed buffer and the size minus one keep the
    // result terminated.
    ASSERT_GT(::readlink("/proc/self/exe", buffer, sizeof buffer - 1), 0);
    const std::string expected = std::filesystem::path(buffer).parent_path().string() + "/";
    EXPECT_EQ(ProgramFolder(), expected);
    EXPECT_EQ(ProgramFolder(""), expected);
    EXPECT_EQ(ProgramFolder("Tools"), expected + "Tools/");
    // A sub-folder that already ends in a slash does not get a second one.
    EXPECT_EQ(ProgramFolder("Tools/"), expected + "Tools/");
}

TEST_F(ProgramFolderTest, TestsCanStandTheProgramElsewhere)
{
    OverrideProgramFolderForTesting("/opt/app/");
    EXPECT_EQ(ProgramFolder(), "/opt/app/");
    EXPECT_EQ(ProgramFolder("sub"), "/opt/app/sub/");
    // With the root as program folder, "sub" becomes "/sub/" with no doubled slash.
    OverrideProgramFolderForTesting("/");
    EXPECT_EQ(ProgramFolder(), "/");
    EXPECT_EQ(ProgramFolder("sub"), "/sub/");
}

TEST_F(ProgramFolderTest, SetCurrentDirMovesIntoTheProgramFolder)
{
    TempFolder dir;
    std::filesystem::create_directory(dir.file("sub"));
    OverrideProgramFolderForTesting(dir.path());
    const auto saved = std::filesystem::current_path();
    SetCurrentDirToProgramFolder("sub");
    const auto now = std::filesystem::current_path();
    // A missing sub-folder leaves the working folder where the last call put it.
    SetCurrentDirToProgramFolder("missing");
    const auto afterFailure = std::filesystem::current_path();
    std::filesystem::current_path(saved);
    // The expected folder is canonical because the current path is reported with any links in the
    // temporary path resolved.
    EXPECT_EQ(now, std::filesystem::canonical(dir.file("sub")));
    EXPECT_EQ(afterFailure, now);
}

class FixedRegistry : public KvRegistrySource
{
public:
    std::string ReadMachineString(const std::string& keyPath, const std::string& valueName) const override
    {
        // Answers only one key and value name, and returns "" for everything else.
        return keyPath == "SOFTWARE\\Morvanta" && valueName == "Path" ? "/opt/morvanta" : "";
    }
};

TEST(ReadMachineRegistryString, FindsNothingUnlessASourceIsInstalled)
{
    EXPECT_EQ(ReadMachineRegistryString("SOFTWARE\\Morvanta", "Path"), "");
    SetRegistrySource(std::make_shared<FixedRegistry>());
    EXPECT_EQ(ReadMachineRegistryString("SOFTWARE\\Morvanta", "Path"), "/opt/morvanta");
    EXPECT_EQ(ReadMachineRegistryString("SOFTWARE\\Missing", "Path"), "");
    // Installing nullptr removes the source, and lookups go back to returning "".
    SetRegistrySource(nullptr);
    EXPECT_EQ(ReadMachineRegistryString("SOFTWARE\\Morvanta", "Path"), "");
}

} // namespace
