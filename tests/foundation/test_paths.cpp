/*
 * Table tests for the path helpers: trimming and normalising slashes, splitting a path into
 * folder, name and extension, and cutting the parent folder. They also cover matching a path
 * against a bar-separated list and converting between absolute and relative paths. Each row names
 * its input in the failure message. The relative and absolute tests also check that
 * MakeAbsolutePath undoes MakeRelativePath, comparing lexically normalised paths where doubled
 * separators or ./ occur.
 */
#include <filesystem>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "Kvutils.h"
#include "Kvutils_commandparse.h"
#include "Kvutils_win_mini.h"
#include "Kvutils_winvsbcb.h"

namespace {

using TextPair = std::pair<std::string, std::string>;

TEST(StripOuterSlashes, RemovesOneSlashAtEachEndButKeepsTheRoot)
{
    // A trailing slash or backslash is removed once, and so is a single leading backslash. A
    // leading forward slash and a doubled leading backslash stay. A lone separator becomes empty
    // and // becomes /.
    const TextPair cases[] = {
        {"/x/", "/x"},
        {"\\x\\", "x"},
        {"\\\\srv\\share\\", "\\\\srv\\share"},
        {"/", ""},
        {"//", "/"},
        {"\\", ""},
        {"/data/dir", "/data/dir"},
        {"dir//", "dir/"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(StripOuterSlashes(in), out) << "path '" << in << "'";
}

// One row of the relative and absolute tables; the third field is the expected result of whichever
// function the test calls.
struct RelativeCase {
    std::string path;
    std::string base;
    std::string relative;
};

TEST(MakeRelativePath, CutsTheBaseAtASeparator)
{
    // The base is cut only when it matches case-sensitively and ends at a folder boundary, with or
    // without its trailing slash. Otherwise, and for an empty or root base, the path comes back
    // unchanged. A path equal to the base gives an empty result.
    const RelativeCase cases[] = {
        {"/prog/Tools/x.py", "/prog/", "Tools/x.py"},
        {"/prog/Tools/x.py", "/prog", "Tools/x.py"},
        {"/other/x.py", "/prog", "/other/x.py"},
        // File names are case-sensitive: another case is another folder.
        {"/Prog/Tools/x.py", "/prog/", "/Prog/Tools/x.py"},
        // The base must end where a folder name ends.
        {"/database/x.txt", "/data", "/database/x.txt"},
        {"/data/x.txt", "/data", "x.txt"},
        // A short remainder still loses its separator.
        {"/prog/a", "/prog", "a"},
        {"/prog", "/prog", ""},
        {"/prog/x", "", "/prog/x"},
        {"/prog/x", "/", "/prog/x"},
        {"/d\xC3\xA9j\xC3\xA0/x", "/d\xC3\xA9j\xC3\xA0", "x"},
    };
    for (const RelativeCase& c : cases) {
        SCOPED_TRACE("path '" + c.path + "' base '" + c.base + "'");
        EXPECT_EQ(MakeRelativePath(c.path, c.base), c.relative);
    }
}

TEST(MakeAbsolutePath, JoinsRelativePathsToTheBase)
{
    // A relative path is joined to the base with one separator and a leading ./ dropped, while a
    // path starting with / is returned as is. Neither a colon nor backslashes make a path absolute
    // here.
    const RelativeCase cases[] = {
        {"Tools/x.py", "/prog/", "/prog/Tools/x.py"},
        {"./x", "/prog/", "/prog/x"},
        {"/y", "/prog/", "/y"},
        {"", "/prog", "/prog/"},
        {"x", "/", "/x"},
        {"x", "//", "/x"},
        // A colon or a backslash means nothing special here.
        {"a:b", "/prog", "/prog/a:b"},
        {"\\\\srv\\y", "/prog", "/prog/\\\\srv\\y"},
    };
    for (const RelativeCase& c : cases) {
        SCOPED_TRACE("path '" + c.path + "' base '" + c.base + "'");
        EXPECT_EQ(MakeAbsolutePath(c.path, c.base), c.relative);
    }
}

TEST(MakeRelativePath, MakeAbsolutePathTurnsTheResultBackIntoTheSameFile)
{
    // The round trip holds both when the base was cut and when the path came back unchanged.
    const TextPair cases[] = {
        {"/prog/Tools/x.py", "/prog/"},
        {"/prog/a", "/prog"},
        {"/database/x.txt", "/data"},
        {"/other/x.py", "/prog/"},
        {"/Prog/x", "/prog"},
    };
    for (const auto& [path, base] : cases) {
        SCOPED_TRACE("path '" + path + "' base '" + base + "'");
        EXPECT_EQ(MakeAbsolutePath(MakeRelativePath(path, base), base), path);
    }
}

// A doubled separator (or "./") after the base must not turn the result into an
// absolute path: joined to the base again, it names the file the path named.
TEST(MakeRelativePath, DoubledSeparatorsStillNameTheSameFile)
{
    // Extra separators and ./ right after the base are dropped so the result stays relative.
    // Separators inside the remainder are kept, and ../ is not resolved.
    const RelativeCase cases[] = {
        {"/opt/morvanta//Tools/a.tool", "/opt/morvanta", "Tools/a.tool"},
        {"/opt/morvanta///Tools//a.tool", "/opt/morvanta/", "Tools//a.tool"},
        {"/opt/morvanta//Tools/a.tool", "/opt/morvanta//", "Tools/a.tool"},
        {"/prog/.//x", "/prog", "x"},
        {"/prog/./../x", "/prog", "../x"},
        {"/prog//", "/prog", ""},
    };
    for (const RelativeCase& c : cases) {
        SCOPED_TRACE("path '" + c.path + "' base '" + c.base + "'");
        const std::string relative = MakeRelativePath(c.path, c.base);
        EXPECT_EQ(relative, c.relative);
        // Normalised comparison is needed because the join does not reproduce the doubled
        // separators of the input.
        const auto named = std::filesystem::path(MakeAbsolutePath(relative, c.base)).lexically_normal();
        EXPECT_EQ(named, std::filesystem::path(c.path).lexically_normal());
    }
}

struct SplitPathCase {
    std::string path;
    std::string folder;
    std::string name;
    std::string extension;
};

TEST(SplitPath, GivesFolderNameAndExtension)
{
    // Only the last dot starts the extension, and a name without a dot has none. A leading dot is
    // dropped and gives no extension, and the folder loses its trailing slash.
    const SplitPathCase cases[] = {
        {"/dir/report.final.txt", "/dir", "report.final", "txt"},
        {"README", "", "README", ""},
        {"/dir/.profile", "/dir", "profile", ""},
        {"dir/sub/x.tool", "dir/sub", "x", "tool"},
        {"/dir/caf\xC3\xA9.txt", "/dir", "caf\xC3\xA9", "txt"},
    };
    for (const SplitPathCase& c : cases) {
        SCOPED_TRACE("path '" + c.path + "'");
        // Starting each output as stale shows that SplitPath also clears parts it finds empty.
        std::string folder = "stale", name = "stale", extension = "stale";
        SplitPath(c.path, folder, name, extension);
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(extension, c.extension);
    }
}

TEST(NormalizeSlashes, ForwardSlashesAndNoTrailingOne)
{
    // Backslashes become forward slashes and one trailing slash goes, so a lone separator becomes
    // empty.
    const TextPair cases[] = {{"c:\\a\\b\\", "c:/a/b"}, {"/a/b/", "/a/b"}, {"/", ""}, {"\\", ""}, {"", ""}};
    for (const auto& [in, out] : cases) {
        std::string path = in;
        NormalizeSlashes(path);
        EXPECT_EQ(path, out) << "path '" << in << "'";
    }
}

TEST(PathInList, MatchesIgnoringAsciiCaseAndSlashStyle)
{
    // Entries are split at bars and trimmed of blanks, and matching ignores ASCII case and
    // trailing slashes; the UTF-8 row differs only in ASCII letters. A subfolder does not match
    // its parent, and an empty path or list does not match.
    EXPECT_TRUE(PathInList("/Tools/", "/x|/tools"));
    EXPECT_TRUE(PathInList("\\Tools", "/x | /tools/ "));
    EXPECT_FALSE(PathInList("/tools/sub", "/x|/tools"));
    EXPECT_FALSE(PathInList("", "|"));
    EXPECT_FALSE(PathInList("/a", ""));
    EXPECT_TRUE(PathInList("/d\xC3\xA9j\xC3\xA0", "/D\xC3\xA9J\xC3\xA0"));
}

TEST(ParentFolder, CutsTheLastElement)
{
    // The last element and any trailing slash are cut. A single element, with or without a leading
    // slash, comes back unchanged.
    const TextPair cases[] = {
        {"/a/b/", "/a"}, {"/a/b", "/a"}, {"a/b", "a"}, {"a\\b", "a"}, {"/a", "/a"}, {"abc", "abc"}, {"", ""}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ParentFolder(in), out) << "path '" << in << "'";
}

TEST(AddTrailingBackslash, AddsASlashUnlessThereIsOne)
{
    // A separator of either kind at the end counts as present, and an empty path gets none.
    const TextPair cases[] = {{"/x", "/x/"}, {"/x/", "/x/"}, {"/x\\", "/x\\"}, {"", ""}};
    for (const auto& [in, out] : cases) {
        std::string path = in;
        AddTrailingBackslash(path);
        EXPECT_EQ(path, out) << "path '" << in << "'";
    }
}

} // namespace
