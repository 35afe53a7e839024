// The update-info file beside the program and the updater's redirect file.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "Kvutils_qzu.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

namespace {

// Collects ParseUpdateInfoFile's result and its three outputs, which start false and empty.
struct ParsedInfo {
    bool usable = false;
    std::string webPage, version, address;
};

// Each content is written to a fresh a.qzupdate in its own temporary folder, so cases cannot see
// each other's files.
ParsedInfo Parse(const std::string& content)
{
    TempFolder folder;
    ParsedInfo parsed;
    parsed.usable = ParseUpdateInfoFile(folder.write("a.qzupdate", content), parsed.webPage, parsed.version,
                                        parsed.address);
    return parsed;
}

} // namespace

TEST(LocalUpdateInfo, ReadsEachTagByItsLineRules)
{
    // 1014 fill bytes plus the 9-byte "<WebPage>" make exactly 1,023, so "W</WebPage>" opens the
    // next piece.
    const std::string longFill(1014, 'x');
    // The cases show that a closing tag before its opening tag on a line is ignored, that
    // "<Version>" does not match the start of "<VersionFileRemote>", and that values are kept with
    // their blanks.
    struct Case {
        const char* what;
        std::string content;
        bool usable;
        std::string webPage, version, address;
    } cases[] = {
        {"three lines, CR LF ends",
         "<WebPage>http://w/</WebPage>\r\n<Version>1.2</Version>\r\n<VersionFileRemote>http://v/f.txt</VersionFileRemote>\r\n",
         true, "http://w/", "1.2", "http://v/f.txt"},
        {"several tags on one line",
         "x<WebPage>W</WebPage><Version>3</Version>y", true, "W", "3", ""},
        {"the last counting line wins",
         "<Version>1</Version>\n<WebPage>A</WebPage>\n<Version>2</Version>\n<WebPage>B</WebPage>", true, "B", "2", ""},
        {"values verbatim, blanks kept", "<WebPage></WebPage>\n<Version> 2.1 </Version>\n", true, "", " 2.1 ", ""},
        {"closing tag first does not count",
         "<WebPage>W</WebPage>\n</Version><Version>9</Version>\n", true, "W", "", ""},
        {"Version does not match inside VersionFileRemote",
         "<VersionFileRemote>R</VersionFileRemote>\n", false, "", "", "R"},
        // The opening tag fills the first 1,023-byte piece; the closing tag starts the next.
        {"a pair across the piece boundary is not seen",
         longFill + "<WebPage>" + "W</WebPage>\n<Version>1</Version>\n", false, "", "1", ""},
        {"a pair that fits before the boundary is seen",
         std::string(1000, 'x') + "<WebPage>W</WebPage>\n", true, "W", "", ""},
        {"no WebPage line: unusable, the rest still read", "<Version>5</Version>", false, "", "5", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ParsedInfo parsed = Parse(c.content);
        // Usability depends only on a WebPage pair being seen; an empty WebPage value counts,
        // while Version and address alone do not.
        EXPECT_EQ(parsed.usable, c.usable);
        EXPECT_EQ(parsed.webPage, c.webPage);
        EXPECT_EQ(parsed.version, c.version);
        EXPECT_EQ(parsed.address, c.address);
    }
}

TEST(LocalUpdateInfo, FindsTheFirstFileAndSkipsFolders)
{
    TempFolder folder;
    // A folder named a.qzupdate sorts first but is skipped.
    ASSERT_EQ(::mkdir(folder.file("a.qzupdate").c_str(), 0700), 0);
    folder.write("c.qzupdate", "<WebPage>C</WebPage>");
    folder.write("b.QZUPDATE", "<WebPage>B</WebPage>");
    folder.write("d.txt", "<WebPage>D</WebPage>");
    const std::string base = folder.path().substr(0, folder.path().size() - 1);
    // b.QZUPDATE wins over c.qzupdate, so the extension matches regardless of case and the first
    // by name is taken; d.txt is ignored.
    EXPECT_EQ(FindUpdateInfoFile(base), base + "/b.QZUPDATE");

    // Outputs start as "kept" to show which ones a successful read overwrites.
    std::string webPage = "kept", version = "kept", address = "kept";
    EXPECT_TRUE(ReadLocalUpdateInfo(base, webPage, version, address));
    EXPECT_EQ(webPage, "B");
    // The version is cleared although the file has no Version tag, so a found file resets the
    // outputs before parsing.
    EXPECT_EQ(version, "");
}

TEST(LocalUpdateInfo, NoFileLeavesTheOutputsAlone)
{
    TempFolder folder;
    std::string webPage = "kept", version = "kept", address = "kept";
    // A folder without an info file and a path that does not exist both fail before touching the
    // outputs.
    EXPECT_FALSE(ReadLocalUpdateInfo(folder.path(), webPage, version, address));
    EXPECT_FALSE(ReadLocalUpdateInfo(folder.file("missing"), webPage, version, address));
    EXPECT_EQ(webPage + version + address, "keptkeptkept");
    // Unlike ReadLocalUpdateInfo, the parser clears the outputs even when the file cannot be
    // opened.
    EXPECT_FALSE(ParseUpdateInfoFile(folder.file("missing.qzupdate"), webPage, version, address));
    EXPECT_EQ(webPage + version + address, "");
}

TEST(UpdaterRedirectFile, WritesTheFolderWithoutTrailingSeparatorOrLineEnd)
{
    TempFolder home;
    ScopedEnvironment environment;
    environment.set("HOME", home.path());
    // With XDG_DATA_HOME unset the data folder comes from HOME plus .local/share.
    environment.unset("XDG_DATA_HOME");
    const std::string file = home.file(".local/share/Corvandel/QzUpdater/RedirectFiles/Morvanta.qzupdateredirect");

    // The trailing "/" is dropped before writing.
    EXPECT_TRUE(WriteUpdaterRedirectFile("Morvanta", "/opt/morvanta/"));
    EXPECT_EQ(home.read(".local/share/Corvandel/QzUpdater/RedirectFiles/Morvanta.qzupdateredirect"), "/opt/morvanta");
    // A later start from elsewhere replaces it whole; a folder without separator stays.
    EXPECT_TRUE(WriteUpdaterRedirectFile("Morvanta", "/x"));
    EXPECT_EQ(home.read(".local/share/Corvandel/QzUpdater/RedirectFiles/Morvanta.qzupdateredirect"), "/x");
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    // Two bytes means "/x" with no line end and nothing left of the earlier, longer content.
    EXPECT_EQ(info.st_size, 2);
}

TEST(UpdaterRedirectFile, WritesNothingWithoutAnAbsoluteDataFolder)
{
    TempFolder current;
    ScopedEnvironment environment;
    environment.unset("HOME");
    environment.unset("XDG_DATA_HOME");
    environment.unset("XDG_CONFIG_HOME");
    // With no HOME and no XDG variables there is no redirect folder, and the write fails.
    EXPECT_EQ(UpdaterRedirectFolder(), "");
    EXPECT_FALSE(WriteUpdaterRedirectFile("Morvanta", "/opt/morvanta/"));

    // A relative data folder does not count either.
    environment.set("XDG_DATA_HOME", "relative/share");
    EXPECT_EQ(UpdaterRedirectFolder(), "");
    struct stat info {};
    // An empty base joined with the subfolders would point at the file-system root; nothing was
    // created there.
    EXPECT_NE(::stat("/Corvandel", &info), 0);
}

TEST(UpdaterRedirectFile, AFolderThatCannotBeMadeGivesFalse)
{
    TempFolder home;
    ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", home.file("blocked"));
    // A regular file sits where the data folder should be, so its subfolders cannot be created.
    home.write("blocked", "a file where the folder would go");
    EXPECT_FALSE(WriteUpdaterRedirectFile("Morvanta", "/opt/morvanta/"));
}

TEST(LocalUpdateInfo, AFifoOrADeviceAtItsNameReadsAsNoFileAtOnce)
{
    // The check reads this file on its worker thread: a FIFO would hold the open for
    // good, and a link to /dev/zero would be read for ever, so closing the program
    // would wait for the check without end.
    TempFolder folder;
    ASSERT_EQ(::mkfifo(folder.file("fifo.qzupdate").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", folder.file("zero.qzupdate").c_str()), 0);
    for (const char* name : {"fifo.qzupdate", "zero.qzupdate"}) {
        SCOPED_TRACE(name);
        std::string webPage = "kept", version = "kept", address = "kept";
        // Both are refused like a missing file: false, with the outputs cleared.
        EXPECT_FALSE(ParseUpdateInfoFile(folder.file(name), webPage, version, address));
        EXPECT_EQ(webPage + version + address, "");
    }
}

TEST(UpdaterRedirectFile, ALinkAtTheTemporaryNameIsReplacedNotFollowed)
{
    TempFolder home;
    ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", home.file("share"));
    const std::string folder = home.file("share/Corvandel/QzUpdater/RedirectFiles/");
    ASSERT_TRUE(WriteUpdaterRedirectFile("Morvanta", "/first"));
    // Someone who can write the folder plants a link where the next write puts its
    // temporary file: the link's target must keep its contents.
    const std::string victim = home.write("victim.txt", "precious");
    // The temporary name is the final name plus ".tmp" and the process id.
    const std::string temporary = folder + "Morvanta.qzupdateredirect.tmp" + std::to_string(::getpid());
    ASSERT_EQ(::symlink(victim.c_str(), temporary.c_str()), 0);

    EXPECT_TRUE(WriteUpdaterRedirectFile("Morvanta", "/opt/morvanta"));
    EXPECT_EQ(home.read("victim.txt"), "precious");
    EXPECT_EQ(home.read("share/Corvandel/QzUpdater/RedirectFiles/Morvanta.qzupdateredirect"), "/opt/morvanta");
    struct stat info {};
    // Afterwards the temporary name is gone, the planted link included.
    EXPECT_NE(::lstat(temporary.c_str(), &info), 0);
}
