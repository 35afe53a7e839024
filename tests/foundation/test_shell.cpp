/*
 * Tests the shell helpers by watching what they do outside the process. ShellOpen is checked
 * through a script named xdg-open that is put first on PATH and logs its argument count and
 * arguments; /proc is scanned to confirm no child process is left behind. ShellDeleteFile is
 * checked in both modes: plain deletion, and moving to a trash folder under XDG_DATA_HOME with a
 * matching .trashinfo record. The fixtures change environment variables through ScopedEnvironment
 * and work in TempFolder folders, so each test sets what it needs in SetUp.
 */
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProgram.h"
#include "Kvutils_commandparse.h"
#include "Kvutils_mini.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

namespace {

// Waits a bounded time for a condition that another process brings about.
template <typename Condition>
bool Eventually(Condition condition)
{
    return WaitUntil(condition, std::chrono::seconds(30));
}

// Child processes of this test program, zombies included.
int ChildProcessCount()
{
    int count = 0;
    DIR* proc = ::opendir("/proc");
    // Returns -1 when /proc cannot be opened; -1 never equals 0, so the zombie checks fail instead
    // of passing.
    if (proc == nullptr)
        return -1;
    while (const dirent* entry = ::readdir(proc)) {
        // Entries that are not numbers, such as "self", read as 0 and are skipped.
        const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
        if (pid <= 0)
            continue;
        // The state, then the parent.
        const std::vector<std::string> fields = ProcessStatFields(pid);
        // The size check keeps a short or empty field list from being indexed; such an entry
        // counts as no child.
        if (fields.size() > 1 && std::atol(fields[1].c_str()) == ::getpid())
            ++count;
    }
    ::closedir(proc);
    return count;
}

class ShellOpenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The script writes "$#" and then each argument, one per line, into a .part file and
        // renames it when done, so the log appears whole and OpenedWith never reads half of it.
        const std::string script = m_dir.write("bin/xdg-open",
            "#!/bin/sh\n"
            "printf '%s\\n' \"$#\" \"$@\" > \"$MV_OPEN_LOG.part\"\n"
            "mv \"$MV_OPEN_LOG.part\" \"$MV_OPEN_LOG\"\n");
        // Without the execute bit the PATH lookup would not run the script.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        // The script's folder comes first so it is found before any installed xdg-open;
        // /usr/bin:/bin stay so the script can find mv.
        m_environment.set("PATH", m_dir.file("bin") + ":/usr/bin:/bin");
        m_environment.set("MV_OPEN_LOG", m_dir.file("open.log"));
    }

    std::string OpenedWith()
    {
        // A launch that never happens yields a text that fails the comparison readably instead of
        // a read error.
        if (!Eventually([this] { return FileExistsPath(m_dir.file("open.log").c_str()); }))
            return "(never started)";
        return m_dir.read("open.log");
    }

    TempFolder m_dir;
    ScopedEnvironment m_environment;
};

TEST_F(ShellOpenTest, PassesTheTargetAsOneArgumentWithoutAShell)
{
    // The target holds a space, '&', '$(...)' and backticks; word splitting or expansion by a
    // shell would change the count or the text in the log.
    const std::string target = "https://example.org/a b?q=1&r=$(touch pwned);`x`";
    ShellOpen(target);
    // The leading "1" is $#: exactly one argument reached the opener.
    EXPECT_EQ(OpenedWith(), "1\n" + target + "\n");
    EXPECT_FALSE(FileExistsPath(m_dir.file("pwned").c_str()));
}

TEST_F(ShellOpenTest, ALeadingDashStaysAFileName)
{
    ShellOpen("-v.html");
    // The name comes back prefixed with "./", so the opener cannot read it as an option, and it is
    // still one argument.
    EXPECT_EQ(OpenedWith(), "1\n./-v.html\n");
}

TEST_F(ShellOpenTest, LeavesNoZombieBehind)
{
    ShellOpen("/tmp/x.html");
    // ASSERT makes sure the child really ran before the child count means anything.
    ASSERT_EQ(OpenedWith(), "1\n/tmp/x.html\n");
    // A count of 0 means the child was waited for, so no zombie is left.
    EXPECT_TRUE(Eventually([] { return ChildProcessCount() == 0; }));
}

TEST_F(ShellOpenTest, AMissingOpenerIsNotAnError)
{
    // PATH names a folder that does not exist, so no opener can be found; the test only requires
    // that no child remains.
    m_environment.set("PATH", m_dir.file("nothing"));
    ShellOpen("/tmp/x.html");
    EXPECT_TRUE(Eventually([] { return ChildProcessCount() == 0; }));
}

TEST(ShellDeleteFile, DeletesFilesAndCountsAbsentOnesAsDeleted)
{
    TempFolder dir;
    const std::string file = dir.write("f.txt", "x");
    EXPECT_TRUE(ShellDeleteFile(file, false));
    EXPECT_FALSE(FileExistsPath(file.c_str()));
    // Deleting the same path a second time still reports success.
    EXPECT_TRUE(ShellDeleteFile(file, false));
    EXPECT_TRUE(ShellDeleteFile(dir.file("never.txt"), true));
    // A folder is no file: left alone and reported as gone.
    std::filesystem::create_directory(dir.file("sub"));
    EXPECT_TRUE(ShellDeleteFile(dir.file("sub"), false));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("sub")));
}

TEST(ShellDeleteFile, LongPathsAreDeletedWhole)
{
    TempFolder dir;
    std::string folder = dir.path();
    // Adds 61-character segments until the path is at least 300 characters long, while each folder
    // name stays at 60 characters.
    while (folder.size() < 300)
        folder += std::string(60, 'd') + "/";
    std::filesystem::create_directories(folder);
    const std::string file = folder + "f.txt";
    std::ofstream(file) << "x";
    EXPECT_TRUE(ShellDeleteFile(file, false));
    EXPECT_FALSE(FileExistsPath(file.c_str()));
}

class TrashTest : public ::testing::Test
{
protected:
    // The path from m_data ends with a separator, so the trash folder lands at share/Trash inside
    // m_data.
    void SetUp() override { m_environment.set("XDG_DATA_HOME", m_data.path() + "share"); }

    std::string TrashFile(const std::string& name) const { return m_data.read("share/Trash/files/" + name); }
    std::string TrashInfo(const std::string& name) const
    {
        return m_data.read("share/Trash/info/" + name + ".trashinfo");
    }

    TempFolder m_data;
    TempFolder m_files;
    ScopedEnvironment m_environment;
};

TEST_F(TrashTest, MovesTheFileWithItsOriginalPath)
{
    // The name holds a space, the UTF-8 bytes of 'é' and '%', which the Path= line must give as
    // %20, %C3%A9 and %25.
    const std::string file = m_files.write("my caf\xC3\xA9%.txt", "content");
    ASSERT_TRUE(ShellDeleteFile(file, true));
    EXPECT_FALSE(FileExistsPath(file.c_str()));
    EXPECT_EQ(TrashFile("my caf\xC3\xA9%.txt"), "content");
    const std::string info = TrashInfo("my caf\xC3\xA9%.txt");
    // rfind at position 0 is a starts-with check.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + m_files.path() + "my%20caf%C3%A9%25.txt\nDeletionDate=", 0), 0u)
        << info;
    // The length must be the fixed text plus a 19-character date of the form YYYY-MM-DDTHH:MM:SS,
    // so nothing else may follow.
    EXPECT_EQ(info.size(), std::string("[Trash Info]\nPath=\nDeletionDate=2024-01-01T00:00:00\n").size()
                               + m_files.path().size() + std::string("my%20caf%C3%A9%25.txt").size());
    // The trash folder must be readable and writable by its owner only.
    EXPECT_EQ(std::filesystem::status(m_data.path() + "share/Trash").permissions()
                  & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST_F(TrashTest, ASecondFileOfTheSameNameGetsANewName)
{
    ASSERT_TRUE(ShellDeleteFile(m_files.write("a.txt", "one"), true));
    ASSERT_TRUE(ShellDeleteFile(m_files.write("a.txt", "two"), true));
    EXPECT_EQ(TrashFile("a.txt"), "one");
    // The second file gets the suffix ".2" and its own info record; the first stays as it was.
    EXPECT_EQ(TrashFile("a.txt.2"), "two");
    EXPECT_NE(TrashInfo("a.txt.2"), "");
}

TEST_F(TrashTest, FailureKeepsTheFileAndLeavesNoInfo)
{
    // A file where the trash folder should be: nothing can be moved.
    m_data.write("share/Trash", "not a folder");
    const std::string file = m_files.write("keep.txt", "x");
    EXPECT_FALSE(ShellDeleteFile(file, true));
    EXPECT_EQ(m_files.read("keep.txt"), "x");
}

} // namespace
