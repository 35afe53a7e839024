// The remote version file: tagged values, redirects, versions and the what's-new
// entries, served from a table.

#include <gtest/gtest.h>

#include "FakeDownloads.h"
#include "Kvutils_qzuwebcheck.h"
#include "TempFolder.h"

// Each case starts with value "stale". A not-found case expecting "" therefore shows the value is
// cleared on failure. The empty-value case shows an empty pair still counts as found.
TEST(TaggedValues, TheFirstCountingLineWins)
{
    // The last case puts the opening tag at byte 1010, so the pair ends at byte 1046, and such a
    // pair is expected not to be found.
    struct Case {
        const char* what;
        std::string text;
        bool found;
        std::string value;
    } cases[] = {
        {"last line without line feed", "x\n<Program_Version>2.10.1</Program_Version>", true, "2.10.1"},
        {"two lines: the first wins", "<Program_Version>1</Program_Version>\n<Program_Version>2</Program_Version>\n",
         true, "1"},
        {"closing tag before the opening tag",
         "</Program_Version><Program_Version>3</Program_Version>\n", false, ""},
        {"empty value", "<Program_Version></Program_Version>\n", true, ""},
        {"tags are case-sensitive", "<program_version>1</program_version>\n", false, ""},
        {"a pair across the 1,023-byte mark", std::string(1010, ' ') + "<Program_Version>1</Program_Version>", false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string value = "stale";
        EXPECT_EQ(ReadProgramVersion(c.text, value), c.found);
        EXPECT_EQ(value, c.value);
    }
    // The same lookup read from a file path; a missing file reports false.
    TempFolder folder;
    std::string value;
    EXPECT_TRUE(ReadTaggedValue(folder.write("v.txt", cases[0].text), value, "Program_Version"));
    EXPECT_EQ(value, "2.10.1");
    EXPECT_FALSE(ReadTaggedValue(folder.file("missing.txt"), value, "Program_Version"));
}

TEST(CompareVersions, ComparesPieceByPiece)
{
    // As the cases show, the result is 0 for equal, 1 when newest is newer, 2 when installed is
    // newer, and -1 for missing or malformed input. The message stays "untouched" for 0. Pieces
    // compare as numbers, so "1.9" is older than "1.10", and leading zeros, surrounding blanks and
    // a trailing ".0" do not matter.
    struct Case {
        const char* installed;
        const char* newest;
        int result;
        const char* message;
    } cases[] = {
        {"1.2", "1.2.0", 0, "untouched"},
        {"1.2", "1.02", 0, "untouched"},
        {"1..5", "1..7", 0, "untouched"},
        {"1.9", "1.10", 1, "A new version of Mv is available (v1.10)."},
        {"10", "2", 2, "You have a newer version of Mv (v10) than what's on the web (v2)."},
        {"1.11.01", "1.11.1", 0, "untouched"},
        {"1.2", "", -1, "Remote version information for Mv not found."},
        {"", "1.2", -1, "Local version information for Mv not found."},
        // Pieces past the range of a 32-bit number still compare as numbers.
        {"1.11.01", "99999999999.0", 1, "A new version of Mv is available (v99999999999.0)."},
        {"3000000000", "2999999999", 2,
         "You have a newer version of Mv (v3000000000) than what's on the web (v2999999999)."},
        {"1.00000000000000000000000000000000000007", "1.8", 1, "A new version of Mv is available (v1.8)."},
        {"123456789012345678901234567890", "0123456789012345678901234567890", 0, "untouched"},
        {" 1 . 2 ", "1.2", 0, "untouched"},
        // A piece that is not a number is reported, not read as 0 or as its leading digits.
        {"1.2", "1.2beta", -1, "Version information for Mv in wrong format."},
        {"1.x", "1.2", -1, "Version information for Mv in wrong format."},
        {"1.2", "-3", -1, "Version information for Mv in wrong format."},
        {"1.2", "v1.3", -1, "Version information for Mv in wrong format."},
    };
    // SCOPED_TRACE labels any failure with the pair being compared.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.installed) + " vs " + c.newest);
        std::string message = "untouched";
        EXPECT_EQ(CompareVersions("Mv", c.installed, c.newest, message), c.result);
        EXPECT_EQ(message, c.message);
    }
}

// The marker for the installed version is found as a prefix. In the "1.1 first" case, "@1.1" first
// matches "@1.10", and the extract begins right after that entry. Entries are kept in the text's
// own order. The result is -1 with an empty extract when nothing newer remains.
TEST(ExtractNewerEntries, FollowsTheOrderOfTheText)
{
    const std::string oldestFirst = "@1.0\nfirst\n@1.1\nsecond\n@v1.2\nthird\n";
    const std::string newestFirst = "@1.2\nthird\n@1.1\nsecond\n@1.0\nfirst\n";
    struct Case {
        const char* what;
        std::string text;
        const char* installed;
        const char* newest;
        int result;
        std::string extracted;
    } cases[] = {
        {"oldest first", oldestFirst, "1.0", "1.2", 1, "@1.1\nsecond\n@v1.2\nthird\n"},
        {"newest first", newestFirst, "1.0", "1.2", 1, "@1.2\nthird\n@1.1\nsecond\n"},
        {"CR line ends", "@1.0\rfirst\r@1.1\rsecond", "1.0", "1.1", 1, "@1.1\rsecond"},
        {"no installed marker: the whole text", "@1.2\nthird\n", "0.9", "1.2", 1, "@1.2\nthird\n"},
        {"1.1 first matches the start of 1.10", "@1.10\nten\n@1.1\none\n@1.12\ntwelve\n", "1.1", "1.12", 1,
         "@1.1\none\n@1.12\ntwelve\n"},
        {"newest entry is the first line", "@1.2\nthird\n@1.0\n", "1.0", "1.2", 1, "@1.2\nthird\n"},
        {"nothing before the installed marker", "@1.0\n", "1.0", "1.0", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string extracted;
        EXPECT_EQ(ExtractNewerEntries(c.text, c.installed, c.newest, extracted), c.result);
        EXPECT_EQ(extracted, c.extracted);
    }
}

namespace {

// The tag line ends in CR LF; extra appends further tagged lines.
std::string VersionFile(const std::string& version, const std::string& extra = "")
{
    return "<Program_Version>" + version + "</Program_Version>\r\n" + extra;
}

// A version file line that sends the check on to address.
std::string Override(const std::string& address)
{
    return "<Override_VersionFileRemote>" + address + "</Override_VersionFileRemote>\r\n";
}

} // namespace

TEST(DownloadVersionFile, FollowsTheFilesOwnRedirectsUpToTen)
{
    const std::string base = "http://127.0.0.1/v";
    // This builds a chain v0 to v(count), with the real version file at the end. With 10 redirects
    // the chain is followed to v10 and the result is 1. With 11 the check stops after 11 requests,
    // so v11 is never fetched.
    for (int count : {10, 11}) {
        SCOPED_TRACE(count);
        FakeDownloader downloader;
        for (int i = 0; i < count; ++i)
            downloader.bodies[base + std::to_string(i)] = Override(base + std::to_string(i + 1));
        downloader.bodies[base + std::to_string(count)] = VersionFile("2");
        std::string current, message, contents;
        const int result = DownloadVersionFile(downloader, "Mv", base + "0", current, message, contents);
        if (count == 10) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(current, base + "10");
            EXPECT_EQ(contents, VersionFile("2"));
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(message, "Too many redirect Overrides for Mv found in " + base + "11 (originally " + base +
                                   "0 before redirect)");
            EXPECT_EQ(downloader.requested.size(), 11u);
        }
    }
}

TEST(DownloadVersionFile, RefusesAndReportsBadRedirects)
{
    // The first address is https, so the redirect to http counts as a downgrade.
    const std::string first = "https://127.0.0.1/first.txt";
    struct Case {
        const char* what;
        std::string body;
        int result;
        std::string message;
        // This is the number of downloads expected. A refused redirect stops after the first. An
        // allowed redirect to a missing file makes a second request, which gets 404. The oversized
        // body fails without the "originally" part, since no redirect happened.
        std::size_t requests;
    } cases[] = {
        {"a file that names itself is final", Override(first) + VersionFile("1"), 1, "", 1},
        {"a redirect to file:", Override("file:///etc/passwd"), -1,
         "Could not download internet version file for Mv at file:///etc/passwd (originally " + first +
             " before redirect)",
         1},
        {"a redirect from https down to http", Override("http://127.0.0.1/v.txt"), -1,
         "Could not download internet version file for Mv at http://127.0.0.1/v.txt (originally " + first +
             " before redirect)",
         1},
        {"a redirect to a missing file", Override("https://127.0.0.1/gone.txt"), -1,
         "Could not download internet version file for Mv at https://127.0.0.1/gone.txt (originally " + first +
             " before redirect)",
         2},
        {"an oversized version file", std::string(QzuMaxVersionFileBytes + 1, 'x'), -1,
         "Could not download internet version file for Mv at " + first, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDownloader downloader;
        downloader.bodies[first] = c.body;
        std::string current, message, contents;
        EXPECT_EQ(DownloadVersionFile(downloader, "Mv", first, current, message, contents), c.result);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(downloader.requested.size(), c.requests);
    }
}

// A start address that is no web address fails before any download, even though the table could
// serve it.
TEST(DownloadVersionFile, AnAddressThatIsNoWebAddressIsNeverRequested)
{
    FakeDownloader downloader;
    downloader.bodies["file:///tmp/v.txt"] = VersionFile("9");
    std::string current, message, contents;
    EXPECT_EQ(DownloadVersionFile(downloader, "Mv", "file:///tmp/v.txt", current, message, contents), -1);
    EXPECT_EQ(message, "Could not download internet version file for Mv at file:///tmp/v.txt");
    EXPECT_TRUE(downloader.requested.empty());
}

TEST(DownloadWhatsNewText, ResolvesTheAddressAndCutsTheText)
{
    const std::string versionFile = "http://h/up/v.txt";
    // The what's-new address is resolved against the version file's folder. An empty value gives
    // whatsnew.txt beside the version file. A relative value is appended to that folder. An
    // absolute address is used as it is. "None" is just a file name.
    struct Case {
        const char* what;
        std::string versionFile;
        std::string value;
        std::string expectedAddress;
    } cases[] = {
        {"empty value", versionFile, "", "http://h/up/whatsnew.txt"},
        {"relative path of two segments", versionFile, "notes/new.txt", "http://h/up/notes/new.txt"},
        {"absolute address", versionFile, "https://other/n.txt", "https://other/n.txt"},
        {"version file at the site root", "http://h/v.txt", "", "http://h/whatsnew.txt"},
        {"None is a file name", versionFile, "None", "http://h/up/None"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDownloader downloader;
        downloader.bodies[c.expectedAddress] = "@1.1\nnew";
        std::string message, text;
        EXPECT_EQ(DownloadWhatsNewText(downloader, "Mv", c.versionFile, c.value, message, text), 1);
        EXPECT_EQ(text, "@1.1\nnew");
    }

    FakeDownloader downloader;
    std::string message, text;
    // Only lower-case "none" skips the download. It returns -1 with no request and no message.
    EXPECT_EQ(DownloadWhatsNewText(downloader, "Mv", versionFile, "none", message, text), -1);
    EXPECT_TRUE(downloader.requested.empty());
    EXPECT_EQ(message, "");

    // An oversized body is still a success, cut to QzuMaxWhatsNewBytes.
    downloader.bodies["http://h/up/whatsnew.txt"] = std::string(QzuMaxWhatsNewBytes + 10, 'a');
    EXPECT_EQ(DownloadWhatsNewText(downloader, "Mv", versionFile, "", message, text), 1);
    EXPECT_EQ(text.size(), static_cast<std::size_t>(QzuMaxWhatsNewBytes));
    // The length 5 keeps the NUL byte in the body. The text is expected to stop before it, giving
    // "ab".
    downloader.bodies["http://h/up/whatsnew.txt"] = std::string("ab\0cd", 5);
    EXPECT_EQ(DownloadWhatsNewText(downloader, "Mv", versionFile, "", message, text), 1);
    EXPECT_EQ(text, "ab");
}

TEST(CheckRemoteVersion, ReportsEachOutcome)
{
    const std::string address = "http://h/up/v.txt";
    struct Case {
        const char* what;
        std::string versionFile;
        std::string whatsNew;
        int result;
        std::string message, webPage, newerEntries;
    } cases[] = {
        {"newer on the web", VersionFile("1.2", "<Override_WebPage>https://new/</Override_WebPage>\n"),
         "@1.2\nbetter\n@1.1\nold\n", 1, "A new version of Mv is available (v1.2).", "https://new/",
         "@1.2\nbetter\n"},
        {"equal keeps the message and takes the page override",
         VersionFile("1.1", "<Override_WebPage>https://new/</Override_WebPage>\n"), "", 0, "", "https://new/", ""},
        {"installed is newer", VersionFile("1.0"), "", 2,
         "You have a newer version of Mv (v1.1) than what's on the web (v1.0).", "https://old/", ""},
        {"empty remote version", VersionFile(""), "", -1, "Remote version information for Mv not found in " + address,
         "https://old/", ""},
        {"what's-new missing: entries stay empty", VersionFile("1.3"), "", 1,
         "A new version of Mv is available (v1.3).", "https://old/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDownloader downloader;
        downloader.bodies[address] = c.versionFile;
        // Leaving whatsNew empty keeps its address out of the table. That download then gets 404,
        // yet the check still returns 1 with no entries.
        if (!c.whatsNew.empty())
            downloader.bodies["http://h/up/whatsnew.txt"] = c.whatsNew;
        std::string webPage = "https://old/", message, newest, whatsNew, newer;
        EXPECT_EQ(CheckRemoteVersion(downloader, "Mv", address, "1.1", webPage, message, newest, whatsNew, newer),
                  c.result);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(webPage, c.webPage);
        EXPECT_EQ(newer, c.newerEntries);
    }
}

TEST(WebAddresses, OnlyHttpAndHttpsAndNeverDownward)
{
    EXPECT_TRUE(IsWebAddress("HTTPS://h/x"));
    EXPECT_TRUE(IsWebAddress("http://h"));
    for (const char* address : {"file:///etc/passwd", "ftp://h/", "javascript:alert(1)", "http:///x", "https://", ""})
        EXPECT_FALSE(IsWebAddress(address)) << address;
    EXPECT_TRUE(IsAllowedRedirect("http://a/", "https://b/"));
    EXPECT_TRUE(IsAllowedRedirect("http://a/", "http://b/"));
    EXPECT_FALSE(IsAllowedRedirect("https://a/", "http://b/"));
    EXPECT_FALSE(IsAllowedRedirect("http://a/", "file:///x"));
}
