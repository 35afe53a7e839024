// The update check's downloads, made by the network module in the built program
// folder and served by a local HTTP server.

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "Kvutils_qzuwebcheck.h"
#include "LocalHttpServer.h"
#include "TempFolder.h"
#include "UpdateDownloader.h"
#include "UpdateDownloaderModule.h"

namespace {

// Creates one QCoreApplication for the whole suite. Before each test it points the downloader
// module folder at the built program, and it gives each test its own local server, with routes and
// per-path hit counts.
class UpdateDownloadTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (QCoreApplication::instance() == nullptr) {
            // Static because a QCoreApplication must outlive the tests and its argc and argv must
            // outlive it; only one may exist per process, hence the check above.
            static int argc = 1;
            static char name[] = "update_downloads";
            static char* argv[] = {name, nullptr};
            static QCoreApplication application(argc, argv);
        }
    }

    // Set again for each test because one test points the folder at temporary folders.
    void SetUp() override { OverrideUpdateDownloaderModuleFolderForTesting(qEnvironmentVariable("MV_PROGRAM_DIR")); }

    static std::unique_ptr<TUpdateDownloader> Downloader(int overallDeadlineMs = 60000)
    {
        return CreateUpdateDownloader(overallDeadlineMs);
    }

    std::string Url(const char* path) const { return server.Url(QString::fromLatin1(path)).toStdString(); }

    static std::string VersionFile(const std::string& version) { return "<Program_Version>" + version + "</Program_Version>\n"; }

    // A route answers with the given status, body and Location header and is not silent.
    void Route(const char* path, int status, const std::string& body, const std::string& location = "")
    {
        server.routes[path] = {status, QByteArray::fromStdString(body), QByteArray::fromStdString(location), false};
    }

    LocalHttpServer server;
};

} // namespace

TEST_F(UpdateDownloadTest, FollowsHttpRedirectsOnlyToWebAddresses)
{
    Route("/ok", 200, "body");
    Route("/moved", 302, "", Url("/ok"));
    Route("/to-file", 302, "", "file:///etc/passwd");
    Route("/loop", 302, "", Url("/loop"));
    // A chain of distinct hops, so the hops reached count however often the network
    // layer sends one request again.
    const std::string hops[] = {"/hop0", "/hop1", "/hop2", "/hop3", "/hop4", "/hop5"};
    // Each hop redirects to the next, from hop0 through hop4; hop5 has no route.
    for (size_t i = 0; i + 1 < std::size(hops); ++i)
        Route(hops[i].c_str(), 302, "", Url(hops[i + 1].c_str()));
    struct Case {
        const char* path;
        bool ok;
        std::string body;
    } cases[] = {
        {"/ok", true, "body"},
        {"/moved", true, "body"},
        {"/missing", false, ""},
        {"/to-file", false, ""},
        {"/loop", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const TQzuDownload download = Downloader()->Download(Url(c.path), TQzuDownloadLimits{});
        EXPECT_EQ(download.ok, c.ok) << download.error;
        EXPECT_EQ(download.body, c.body);
        // The error text is empty exactly when the download succeeded.
        EXPECT_EQ(download.error.empty(), c.ok);
    }
    const auto downloader = Downloader();
    // finalUrl reports the address reached after redirects, not the one asked for.
    EXPECT_EQ(downloader->Download(Url("/moved"), TQzuDownloadLimits{}).finalUrl, Url("/ok"));
    // A chain of redirects is followed, and cut before it asks for more than the
    // allowed number of hops beyond the first address.
    TQzuDownloadLimits limits;
    // With 3 hops allowed from hop0, the requests reach hop1, hop2 and hop3; following hop3's
    // redirect would be a fourth hop, so hop4 is never requested.
    limits.maxHttpRedirects = 3;
    EXPECT_FALSE(downloader->Download(Url("/hop0"), limits).ok);
    EXPECT_GT(server.hits["/hop1"], 0);
    EXPECT_EQ(server.hits.count("/hop4"), 0u);
}

TEST_F(UpdateDownloadTest, StopsReceivingAtTheCap)
{
    Route("/big", 200, std::string(200000, 'x'));
    const auto downloader = Downloader();
    TQzuDownloadLimits limits;
    limits.maxBytes = 1000;
    const TQzuDownload download = downloader->Download(Url("/big"), limits);
    EXPECT_TRUE(download.ok);
    EXPECT_TRUE(download.exceededCap);
    // The capped download still counts as ok, with exceededCap set and the body cut to exactly
    // maxBytes.
    EXPECT_EQ(download.body.size(), 1000u);

    std::string current, message, contents;
    // DownloadVersionFile treats a download that hit the cap as a failure and returns -1.
    EXPECT_EQ(DownloadVersionFile(*downloader, "Mv", Url("/big"), current, message, contents), -1);
    EXPECT_EQ(message, "Could not download internet version file for Mv at " + Url("/big"));
}

TEST_F(UpdateDownloadTest, ASilentServerEndsByTheTimeoutAndTheDeadline)
{
    server.routes["/silent"].silent = true;
    QElapsedTimer clock;
    clock.start();
    const auto downloader = Downloader();
    TQzuDownloadLimits limits;
    limits.requestTimeoutMs = 200;
    const TQzuDownload download = downloader->Download(Url("/silent"), limits);
    EXPECT_FALSE(download.ok);
    // A request that gets no answer within requestTimeoutMs fails with this exact text.
    EXPECT_EQ(download.error, "timed out");

    // The whole check: the deadline ends it though each request could wait longer.
    const auto bounded = Downloader(300);
    std::string current, message, contents;
    EXPECT_EQ(DownloadVersionFile(*bounded, "Mv", Url("/silent"), current, message, contents), -1);
    // The 300 ms budget covers the downloader as a whole, so once it is spent a later download
    // fails with the deadline message even under default per-request limits.
    EXPECT_EQ(bounded->Download(Url("/silent"), TQzuDownloadLimits{}).error, "the update check took too long");
    // Covers both downloaders, showing that neither waited for a long default timeout.
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST_F(UpdateDownloadTest, AbortEndsTheWaitAndEveryLaterRequest)
{
    server.routes["/silent"].silent = true;
    Route("/ok", 200, "body");
    const auto downloader = Downloader();
    // The timer can only fire while Download is in progress if Download runs the event loop while
    // it waits.
    QTimer::singleShot(50, [&downloader]() { downloader->Abort(); });
    EXPECT_FALSE(downloader->Download(Url("/silent"), TQzuDownloadLimits{}).ok);
    // After Abort every later request on the same downloader fails at once with "aborted".
    EXPECT_EQ(downloader->Download(Url("/ok"), TQzuDownloadLimits{}).error, "aborted");

    // Closing the program may come before the check's first download.
    const auto early = Downloader();
    early->Abort();
    EXPECT_EQ(early->Download(Url("/ok"), TQzuDownloadLimits{}).error, "aborted");
    // Aborted before its first request, the downloader never reaches the server.
    EXPECT_EQ(server.hits.count("/ok"), 0u);
}

TEST_F(UpdateDownloadTest, AProgramFolderWithoutTheModuleFailsEveryDownloadWithTheReason)
{
    Route("/v.txt", 200, VersionFile("2.0"));
    struct Case {
        const char* name;
        bool written;
        const char* reason;
    } cases[] = {
        {"missing", false, "morvanta_network.so is missing"},
        {"no module", true, "morvanta_network.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (c.written)
            folder.write("morvanta_network.so", "not a module");
        OverrideUpdateDownloaderModuleFolderForTesting(QString::fromStdString(folder.path()));
        QString error;
        EXPECT_EQ(LoadUpdateDownloaderModule(error), nullptr);
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.reason))) << error.toStdString();

        const auto downloader = Downloader();
        const TQzuDownload download = downloader->Download(Url("/v.txt"), TQzuDownloadLimits{});
        EXPECT_FALSE(download.ok);
        EXPECT_NE(download.error.find(c.reason), std::string::npos) << download.error;
        std::string current, message, contents;
        EXPECT_EQ(DownloadVersionFile(*downloader, "Mv", Url("/v.txt"), current, message, contents), -1);
        EXPECT_EQ(message, "Could not download internet version file for Mv at " + Url("/v.txt"));
    }
    // No case reached the server, so the missing module fails each download before any request is
    // made.
    EXPECT_EQ(server.hits.count("/v.txt"), 0u);
}

TEST_F(UpdateDownloadTest, VersionFileRedirectsThroughTheServer)
{
    // Routes v0 to v10 each name the next route as the override, and v11 holds the version file.
    for (int i = 0; i < 11; ++i)
        Route(("/v" + std::to_string(i)).c_str(), 200,
              "<Override_VersionFileRemote>" + Url(("/v" + std::to_string(i + 1)).c_str()) +
                  "</Override_VersionFileRemote>\n");
    Route("/v11", 200, VersionFile("2.0"));
    Route("/self", 200, "<Override_VersionFileRemote>" + Url("/self") + "</Override_VersionFileRemote>\n" +
                            VersionFile("1.5"));
    Route("/to-file", 200, "<Override_VersionFileRemote>file:///etc/hostname</Override_VersionFileRemote>\n");

    const auto downloader = Downloader();
    std::string current, message, contents;
    // From v1 the chain takes ten overrides to reach v11 and is accepted; from v0 it takes eleven
    // and is refused, with the message naming both the last address and the first.
    EXPECT_EQ(DownloadVersionFile(*downloader, "Mv", Url("/v1"), current, message, contents), 1);
    EXPECT_EQ(current, Url("/v11"));
    EXPECT_EQ(DownloadVersionFile(*downloader, "Mv", Url("/v0"), current, message, contents), -1);
    EXPECT_EQ(message, "Too many redirect Overrides for Mv found in " + Url("/v11") + " (originally " + Url("/v0") +
                           " before redirect)");
    EXPECT_EQ(DownloadVersionFile(*downloader, "Mv", Url("/self"), current, message, contents), 1);
    // An override that names its own address is not followed again; that file's own contents are
    // used.
    EXPECT_EQ(contents.find("1.5") != std::string::npos, true);
    EXPECT_EQ(DownloadVersionFile(*downloader, "Mv", Url("/to-file"), current, message, contents), -1);
    // An override to a file address is refused, and current is left holding the address that was
    // refused.
    EXPECT_EQ(current, "file:///etc/hostname");
}

TEST_F(UpdateDownloadTest, ACompleteCheckFindsTheNewerEntries)
{
    Route("/up/v.txt", 200, VersionFile("1.2"));
    Route("/up/whatsnew.txt", 200, "@1.2\nnew\n@1.1\nold\n");
    const auto downloader = Downloader();
    std::string webPage, message, newest, whatsNew, newer;
    EXPECT_EQ(CheckRemoteVersion(*downloader, "Mv", Url("/up/v.txt"), "1.1", webPage, message, newest, whatsNew, newer),
              1);
    // Only the entries above the installed version's marker are returned as newer, here the 1.2
    // section.
    EXPECT_EQ(newer, "@1.2\nnew\n");
}
