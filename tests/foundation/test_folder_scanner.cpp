/*
 * Tests KvConfigManager<ConfigEntry> as a folder scanner. SetFilePatterns, then SetSearchFolders,
 * then ScanFolders fill Entries, and each entry carries a Path, a Label cut from that path by
 * FileNamePart, a LastWriteTime and an IsDuplicate flag. Within each pattern, the scan takes a
 * folder's files before its sub-folders, and names are in order. It skips folders with certain
 * exact names and folders reached through links. Derived scanners can steer the walk through the
 * ShouldDescendInto and OnFolderEntered hooks.
 */
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KvConfigManager.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

using Scanner = KvConfigManager<ConfigEntry>;

// Paths of the entries, relative to the temporary folder.
std::vector<std::string> RelativePaths(const Scanner& scanner, const TempFolder& temp)
{
    std::vector<std::string> paths;
    for (const auto& entry : scanner.Entries)
        paths.push_back(entry->Path.substr(temp.path().size()));
    return paths;
}

void WriteFiles(const TempFolder& temp, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        temp.write(name, "x");
}

void Scan(Scanner& scanner, const std::string& folders, const std::string& patterns,
          bool collectFolders = false, bool recurse = true)
{
    scanner.SetFilePatterns(patterns, collectFolders, recurse);
    scanner.SetSearchFolders(folders);
    // true clears the earlier entries before scanning.
    scanner.ScanFolders(true);
}

std::vector<std::string> ScanTree(const TempFolder& temp, const std::string& folders,
                                  const std::string& patterns, bool recurse = true)
{
    Scanner scanner;
    Scan(scanner, folders, patterns, false, recurse);
    return RelativePaths(scanner, temp);
}

// The label is the path below the root, cut at its first dot, even one inside a folder name such
// as "my.v2". With an empty root, only the part after the last slash or backslash is used. A path
// that equals the root gives "", and a path shorter than the root is kept whole.
TEST(FileNamePart, CutsTheLabelOutOfThePath)
{
    struct Case {
        std::string path;
        std::string root;
        std::string label;
    };
    const std::vector<Case> cases = {
        {"/app/Tools/Search/web.tool", "/app/Tools", "Search/web"},
        {"/app/Tools/web.old.tool", "/app/Tools", "web"},
        {"/app/Tools/my.v2/web.tool", "/app/Tools", "my"},
        {"/app/Tools/.hidden.tool", "/app/Tools", ""},
        {"/app/Tools/README", "/app/Tools", "README"},
        {"/app/Tools/web.tool", "/app/Tools/web.tool", ""},
        {"short", "a much longer root", "short"},
        {"/a/b.d/web.tool", "", "web"},
        {"C:\\dir\\name.ext", "", "name"},
        {"plain", "", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " below " + c.root);
        EXPECT_EQ(FileNamePart(c.path, c.root), c.label);
    }
}

TEST(FolderScanner, EntriesComePatternByPatternDepthFirstInNameOrder)
{
    TempFolder temp;
    WriteFiles(temp, {"A/b.p1", "A/a.P1", "A/x.p2", "A/B/c.p1", "A/B/d.p2", "A/README", "A/C/e.p1"});
    // Each pattern gets its own full walk: every *.p1 entry comes before any *.p2 entry. Matching
    // ignores letter case, so a.P1 is found.
    EXPECT_EQ(ScanTree(temp, temp.path() + "A", "*.p1|*.p2"),
              (std::vector<std::string>{"A/a.P1", "A/b.p1", "A/B/c.p1", "A/C/e.p1", "A/x.p2", "A/B/d.p2"}));
    EXPECT_EQ(ScanTree(temp, temp.path() + "A", "*.p1", false),
              (std::vector<std::string>{"A/a.P1", "A/b.p1"}));
    EXPECT_EQ(ScanTree(temp, temp.path() + "A/B", "*.*", false),
              (std::vector<std::string>{"A/B/c.p1", "A/B/d.p2"}));
    // The empty pattern after the bar adds nothing, and README matches by exact name.
    EXPECT_EQ(ScanTree(temp, temp.path() + "A", "README|"), (std::vector<std::string>{"A/README"}));
}

TEST(FolderScanner, SkipsOldJunkAndDisabledFoldersByExactName)
{
    TempFolder temp;
    // Every spelling of Old and Junk listed here is skipped, but of Disabled only the capitalised
    // one. Names that merely contain these words are still entered.
    for (const char* folder : {"Old", "old", "OLD", "Junk", "JUNK", "junk", "Disabled",
                               "disabled", "DISABLED", "Older", "Backup", "JunkYard"})
        temp.write(std::string("T/") + folder + "/x.tool", "x");
    EXPECT_EQ(ScanTree(temp, temp.path() + "T", "*.tool"),
              (std::vector<std::string>{"T/Backup/x.tool", "T/DISABLED/x.tool", "T/JunkYard/x.tool",
                                        "T/Older/x.tool", "T/disabled/x.tool"}));
}

TEST(FolderScanner, LinkedFoldersAreNotEntered)
{
    TempFolder temp;
    WriteFiles(temp, {"T/real/a.tool", "outside/b.tool"});
    fs::create_directory_symlink(temp.path() + "outside", temp.path() + "T/linked");
    fs::create_directory_symlink(temp.path() + "T", temp.path() + "T/real/loop");
    // Neither the link to an outside folder nor the link back up to T is followed, so the loop
    // ends.
    EXPECT_EQ(ScanTree(temp, temp.path() + "T", "*.tool"), (std::vector<std::string>{"T/real/a.tool"}));
}

TEST(FolderScanner, SearchFolderListRules)
{
    TempFolder temp;
    temp.write("T/a.tool", "x");
    std::string backslashed = temp.path() + "T";
    for (char& c : backslashed)
        if (c == '/')
            c = '\\';

    Scanner scanner;
    // The same folder given with a trailing slash, with backslashes, and the empty items all
    // collapse into one search folder.
    scanner.SetSearchFolders(temp.path() + "T|" + temp.path() + "T/|" + backslashed + "||");
    EXPECT_EQ(scanner.SearchFolders, temp.path() + "T");
    // A missing folder adds nothing. A file given as a search folder becomes an entry of its own.
    scanner.AddSearchFolders(temp.path() + "missing|" + temp.path() + "T/a.tool");
    scanner.SetFilePatterns("*.tool", false, true);
    scanner.ScanFolders(true);
    ASSERT_EQ(RelativePaths(scanner, temp), (std::vector<std::string>{"T/a.tool", "T/a.tool"}));
    // A file given as a search folder is its own root, so its label is empty.
    EXPECT_EQ(scanner.Entries[0]->Label, "a");
    EXPECT_EQ(scanner.Entries[1]->Label, "");
    EXPECT_NE(scanner.Entries[0]->LastWriteTime, 0);
    // The entry found by the walk carries its modification time, but the file given directly keeps
    // 0.
    EXPECT_EQ(scanner.Entries[1]->LastWriteTime, 0);
}

TEST(FolderScanner, LaterEntriesWithAnEarlierLabelAreMarkedDuplicate)
{
    TempFolder temp;
    WriteFiles(temp, {"T/web.tool", "T/web.old.tool", "T/other.tool"});
    Scanner scanner;
    Scan(scanner, temp.path() + "T", "*.tool");
    // Both web.old.tool and web.tool get the label "web". web.tool comes later in name order, so
    // it is the one marked duplicate.
    ASSERT_EQ(RelativePaths(scanner, temp),
              (std::vector<std::string>{"T/other.tool", "T/web.old.tool", "T/web.tool"}));
    EXPECT_FALSE(scanner.Entries[0]->IsDuplicate);
    EXPECT_FALSE(scanner.Entries[1]->IsDuplicate);
    EXPECT_TRUE(scanner.Entries[2]->IsDuplicate);

    // Scanning again without clearing appends a second, duplicate, copy of each.
    scanner.ScanFolders(false);
    ASSERT_EQ(scanner.Entries.size(), 6u);
    for (std::size_t i = 3; i < 6; ++i)
        EXPECT_TRUE(scanner.Entries[i]->IsDuplicate);
    scanner.ScanFolders(true);
    EXPECT_EQ(scanner.Entries.size(), 3u);
}

TEST(FolderScanner, CollectsMatchingFoldersInsteadOfFiles)
{
    TempFolder temp;
    // two.pack is a file, not a folder.
    WriteFiles(temp, {"T/one.pack/x", "T/two.pack", "T/sub/three.pack/y"});
    Scanner scanner;
    // With folder collection on, only folders whose names match become entries, so the file
    // two.pack is ignored. three.pack is found one level down.
    Scan(scanner, temp.path() + "T", "*.pack", true);
    EXPECT_EQ(RelativePaths(scanner, temp), (std::vector<std::string>{"T/one.pack", "T/sub/three.pack"}));
}

// A derived scanner decides through its hooks which folders the walk enters.
class TopLevelScanner : public Scanner
{
public:
    // Refusing every descent keeps the walk in the search folder. The entered hook sees that
    // folder without the trailing slash it was given with.
    bool ShouldDescendInto(std::string) override { return false; }
    void OnFolderEntered(std::string folder) override { entered.push_back(folder); }
    std::vector<std::string> entered;
};

TEST(FolderScanner, HooksSteerTheWalk)
{
    TempFolder temp;
    WriteFiles(temp, {"T/a.tool", "T/sub/b.tool"});
    TopLevelScanner scanner;
    Scan(scanner, temp.path() + "T/", "*.tool");
    EXPECT_EQ(RelativePaths(scanner, temp), (std::vector<std::string>{"T/a.tool"}));
    EXPECT_EQ(scanner.entered, (std::vector<std::string>{temp.path() + "T"}));
    // Walking an empty folder name finds nothing and returns 0.
    EXPECT_EQ(scanner.WalkFolder("", "*.tool", true, false), 0);
}

} // namespace
