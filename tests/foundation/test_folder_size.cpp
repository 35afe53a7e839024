/*
 * Tests the folder helpers: byte counts formatted with one unit, size sums and deletions over
 * files picked by a case-insensitive wildcard mask, and folder listing. The fixture builds one
 * tree with file sizes of 5, 10, 20, 40, 80 and 160 bytes, so each total shows which files were
 * counted. A link to a second folder checks that neither summing nor deleting follows links.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "KvFolderListing.h"
#include "Kvutils_mini.h"
#include "Tfieldfile.h"
#include "TempFolder.h"

namespace {

TEST(FormatByteSize, PicksTheUnitWithOneDecimal)
{
    // Below 1024 bytes the count is printed whole, and each unit above is 1024 of the one before.
    // 1048575 bytes is 1023.999kb, which rounds to 1024.0kb instead of moving to mb. Gigabytes are
    // the largest unit, so 1024 of them stay in gb.
    const std::pair<double, std::string> cases[] = {
        {0, " (0 bytes)"},
        {1023, " (1023 bytes)"},
        {1024, " (1.0kb)"},
        {1536, " (1.5kb)"},
        {1048575, " (1024.0kb)"},
        {1048576, " (1.0mb)"},
        {3221225472.0, " (3.0gb)"},
        {1099511627776.0, " (1024.0gb)"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatByteSize(bytes), text) << bytes;
}

// A folder with two matching files, a non-matching one, a matching and a
// non-matching sub-folder and a link to a folder.
class CacheFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir.write("a.cachedfetch", std::string(10, 'a'));
        // The upper-case extension checks that the mask ignores case.
        m_dir.write("b.CachedFetch", std::string(20, 'b'));
        m_dir.write("keep.txt", "12345");
        m_dir.write("sub.cachedfetch/c.cachedfetch", std::string(40, 'c'));
        m_dir.write("plain/d.cachedfetch", std::string(80, 'd'));
        m_outside.write("e.cachedfetch", std::string(160, 'e'));
        // The link's name matches the mask, so reaching the 160-byte file behind it would mean the
        // link was followed.
        std::filesystem::create_directory_symlink(m_outside.path(), m_dir.file("link.cachedfetch"));
    }

    TempFolder m_dir;
    TempFolder m_outside;
};

TEST_F(CacheFolderTest, SumsTheMatchingFilesOfOneFolder)
{
    int files = 0, folders = 0;
    // Without recursion only a (10) and b (20) count, giving 30. The folder count includes the
    // listed folder itself.
    EXPECT_EQ(FolderSize(m_dir.path(), "*.cachedfetch", false, files, folders), 30);
    EXPECT_EQ(files, 2);
    EXPECT_EQ(folders, 1);
}

TEST_F(CacheFolderTest, RecursesOnlyIntoMatchingRealFolders)
{
    int files = 0, folders = 0;
    // 10 + 20 + 40 from sub.cachedfetch = 70. plain is not entered because its name fails the
    // mask, and the link is skipped.
    EXPECT_EQ(FolderSize(m_dir.path(), "*.cachedfetch", true, files, folders), 70);
    EXPECT_EQ(files, 3);
    EXPECT_EQ(folders, 2);

    files = folders = 0;
    // With *.* every real folder is entered: 10 + 20 + 5 + 40 + 80 = 155 over five files and three
    // folders, still without the 160 bytes behind the link.
    EXPECT_EQ(FolderSize(m_dir.path(), "*.*", true, files, folders), 155);
    EXPECT_EQ(files, 5);
    EXPECT_EQ(folders, 3);
}

TEST_F(CacheFolderTest, CountersAddUpAndAMissingFolderStillCounts)
{
    // The counters start non-zero to show they are added to, not reset. A missing folder adds no
    // bytes or files but still counts as a folder.
    int files = 7, folders = 3;
    EXPECT_EQ(FolderSize(m_dir.file("missing"), "*.*", true, files, folders), 0);
    EXPECT_EQ(files, 7);
    EXPECT_EQ(folders, 4);
}

TEST_F(CacheFolderTest, DeletesMatchingFilesAndKeepsFolders)
{
    int counter = 0;
    DeleteFilesRecursive(m_dir.path(), "*.cachedfetch", false, counter);
    EXPECT_EQ(counter, 2);
    EXPECT_FALSE(FileExistsPath(m_dir.file("a.cachedfetch").c_str()));
    EXPECT_FALSE(FileExistsPath(m_dir.file("b.CachedFetch").c_str()));
    EXPECT_TRUE(FileExistsPath(m_dir.file("keep.txt").c_str()));
    EXPECT_TRUE(FileExistsPath(m_dir.file("sub.cachedfetch/c.cachedfetch").c_str()));

    // The counter keeps its 2 from the first pass, so the one file deleted in sub.cachedfetch
    // brings it to 3. The emptied folder stays.
    DeleteFilesRecursive(m_dir.path(), "*.cachedfetch", true, counter);
    EXPECT_EQ(counter, 3);
    EXPECT_FALSE(FileExistsPath(m_dir.file("sub.cachedfetch/c.cachedfetch").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.file("sub.cachedfetch")));
    EXPECT_TRUE(FileExistsPath(m_dir.file("plain/d.cachedfetch").c_str()));
    // Nothing is deleted through a linked folder.
    EXPECT_TRUE(FileExistsPath(m_outside.file("e.cachedfetch").c_str()));
}

struct MaskCase {
    std::string name;
    std::string mask;
    bool matches;
};

TEST(MatchesFileMask, WildcardsWithoutRegardToCase)
{
    // Matching covers the whole name, so a.tool.bak fails *.tool, while *.* accepts a name without
    // a dot. In the last two cases only ASCII letters fold case; bytes outside ASCII must match
    // exactly.
    const MaskCase cases[] = {
        {"a.TOOL", "*.tool", true},
        {"noext", "*.*", true},
        {"a.tool.bak", "*.tool", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"*xyz", "*z", true},
        {"a*b", "a*", true},
        {"caf\xC3\xA9.tool", "CAF\xC3\xA9.*", true},
        {"caf\xC3\x89.tool", "caf\xC3\xA9.tool", false},
    };
    for (const MaskCase& c : cases)
        EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.matches) << c.name << " / " << c.mask;
}

TEST(ListFolderEntries, AnEmptyFolderMeansTheCurrentOne)
{
    TempFolder dir;
    dir.write("x.txt", "abc");
    // The working folder is restored before the asserts, because a failing ASSERT returns at once
    // and would leave later tests in the temporary folder.
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    std::vector<KvFolderEntry> entries;
    const bool listed = ListFolderEntries("", "*.txt", entries);
    std::filesystem::current_path(saved);
    ASSERT_TRUE(listed);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "x.txt");
    EXPECT_EQ(entries[0].size, 3u);
}

} // namespace
