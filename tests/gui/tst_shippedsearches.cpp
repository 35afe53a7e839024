// The shipped web searches, run by the program in all three interpreter modes against
// recorded answers of the services, served from 127.0.0.1 by a small stand-in server
// (tests/data/services/fixture_server.py): their result lines, the service failures
// the user is told about, the time limit, the pace and retries, and the search cache.

#include <QtTest>

#include <QProcess>
#include <QTcpServer>

#include "ShippedToolRuns.h"

namespace {

// A line of the stand-in server's request log.
struct Request {
    double time = 0;
    // The requested path with its query string; tests match it exactly or look for a "q=terms&"
    // piece in it.
    std::string target;
    std::string userAgent;
};

} // namespace

class TestShippedSearches : public QObject
{
    Q_OBJECT

private:
    // Created first in initTestCase, because the server's log path lies in its temp folder, and
    // released last in cleanupTestCase.
    std::unique_ptr<ShippedToolRuns> tools;
    QProcess server;
    std::string base; // http://127.0.0.1:port

    std::string RequestLogPath() const { return tools->temp.file("requests.log"); }

    // Rereads the whole log on every call and keeps only lines that split into exactly three tab
    // fields, so a half-written or malformed line is skipped; "2.5\t/search.json?q=x&limit=5\tUA"
    // gives {2.5, "/search.json?q=x&limit=5", "UA"}.
    std::vector<Request> Requests() const
    {
        std::vector<Request> requests;
        for (const std::string& line : TextLines(tools->temp.read("requests.log"))) {
            const QStringList parts = QString::fromStdString(line).split('\t');
            if (parts.size() == 3)
                requests.push_back({parts[0].toDouble(), parts[1].toStdString(), parts[2].toStdString()});
        }
        return requests;
    }

    // Counts logged requests whose target holds "q=" + terms + "&"; the trailing "&" keeps
    // "cached1" from also counting "cached10". The terms are matched as given, not encoded, so
    // callers pass single plain words.
    int RequestsFor(const std::string& terms) const
    {
        int count = 0;
        for (const Request& request : Requests())
            count += Contains(request.target, "q=" + terms + "&") ? 1 : 0;
        return count;
    }

    std::string WikipediaOptions(const std::string& more = "") const
    {
        return "--endpoint " + base + "/w/rest.php/v1/search/page --pagebase " + base + "/wiki/ --interval 0" +
               (more.empty() ? "" : " " + more);
    }

    std::string OpenLibraryOptions() const
    {
        return "--endpoint " + base + "/search.json --site " + base + " --interval 0";
    }

    // Full paths of the ".cachedfetch" files in the tools' cache folder; other files there are
    // ignored.
    std::vector<std::string> CacheFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tools->CacheFolder()))
            if (entry.path().extension() == ".cachedfetch")
                names.push_back(entry.path().string());
        return names;
    }

    // Removes only the cached answers, so each cache test starts with none and can count the files
    // it leaves.
    void ClearCache()
    {
        for (const std::string& name : CacheFiles())
            std::filesystem::remove(name);
    }

    // A private non-slot helper, so QtTest does not run it as a test; each _data slot that
    // forwards here runs its test once per interpreter mode row.
    void modes_data() { AddInterpreterModeRows(); }

private slots:
    void initTestCase()
    {
        // The log path passed to the server below reads tools' temp folder, so tools must exist
        // first.
        tools = std::make_unique<ShippedToolRuns>();
        server.setProgram(QString::fromStdString(LinkedPythonPrefix() + "/bin/python3"));
        server.setArguments({QString::fromStdString(TestDataDir() + "services/fixture_server.py"), "--root",
                             QString::fromStdString(TestDataDir() + "services"), "--log",
                             QString::fromStdString(RequestLogPath())});
        server.start();
        QVERIFY(server.waitForStarted(30000));
        // Waits up to a minute for the first printed line, the port the server listens on.
        QVERIFY(server.waitForReadyRead(60000));
        const QByteArray port = server.readLine().trimmed();
        QVERIFY(!port.isEmpty());
        base = "http://127.0.0.1:" + port.toStdString();
    }

    // The server is stopped before tools is released, and the wait gives it up to five seconds to
    // end.
    void cleanupTestCase()
    {
        server.kill();
        server.waitForFinished(5000);
        tools.reset();
    }

    void wikipediaAnswerBecomesResults_data() { modes_data(); }
    void wikipediaAnswerBecomesResults()
    {
        QFETCH(int, mode);
        tools->UseMode(mode);
        // The label holds quotes, angle brackets, an ampersand and a UTF-8 "é", and the expected
        // lines show it passed through unescaped.
        const std::string label = "Planet \"<1>\" & caf\xc3\xa9";
        std::string output;
        QVERIFY2(tools->RunSearch("wikipedia", WikipediaOptions(), label, "jupiter", output),
                 tools->LastError().c_str());
        const std::vector<std::string> lines = TextLines(output);
        QCOMPARE(lines.size(), size_t(2));
        QCOMPARE(lines[0], "label=" + label + "|||url=" + base + "/wiki/Jupiter|||linktitle=Jupiter|||score=100"
                           "|||excerpthtml=<i>Fifth planet from the Sun</i> - <b>Jupiter</b> is the fifth planet "
                           "from the Sun &amp; the largest|||source=wikipedia");
        // The second page's title and excerpt carry markup, a field separator and a
        // line break: the title stays text, the excerpt keeps only its marks.
        QCOMPARE(lines[1], "label=" + label + "|||url=" + base + "/wiki/Caf%C3%A9_%3CNoir%3E"
                           "|||linktitle=Caf\xc3\xa9 \"<Noir>\" & | | |Friends|||score=90"
                           "|||excerpthtml=<b>Caf\xc3\xa9</b> text more|||source=wikipedia");
        // Searches run one after another, so the last logged request is the one this search just
        // made; limit=5 appears although no limit was given.
        const Request last = Requests().back();
        QCOMPARE(last.target, std::string("/w/rest.php/v1/search/page?q=jupiter&limit=5"));
        // The user agent must begin with "Morvanta/"; rfind at position 0 checks only the prefix.
        QVERIFY2(last.userAgent.rfind("Morvanta/", 0) == 0, last.userAgent.c_str());
    }

    // Texts of a service's answer may hold any character; a result field never holds
    // a control character: breaks and tabs become blanks, the others are dropped.
    void controlCharactersNeverReachAResultField()
    {
        // Run in the child-process mode only.
        tools->UseMode(PythonModeChildProcess);
        std::string output;
        QVERIFY2(tools->RunSearch("wikipedia", WikipediaOptions(), "Item", "controls", output),
                 tools->LastError().c_str());
        const std::vector<std::string> expected = {
            "label=Item|||url=" + base + "/wiki/Alpha|||linktitle=Alphahidden[2J|||score=100"
            "|||excerpthtml=<i>first second</i> - <b>Alpha</b> bell tab|||source=wikipedia",
            "label=Item|||url=" + base + "/wiki/Beta|||linktitle=Beta|||score=90|||excerpthtml=plain"
            "|||source=wikipedia"};
        QCOMPARE(TextLines(output), expected);
    }

    // The timeout bounds the whole request, not each wait for data: a server that
    // sends a byte every 0.2 seconds does not hold the search past it.
    void aTrickledAnswerEndsAtTheTimeLimit_data() { modes_data(); }
    void aTrickledAnswerEndsAtTheTimeLimit()
    {
        QFETCH(int, mode);
        tools->UseMode(mode);
        // Starting from "stale" shows that a failed search leaves the output empty rather than
        // untouched.
        std::string output = "stale";
        // With a one-second limit the trickling answer must end the search with a failure.
        QVERIFY(!tools->RunSearch("wikipedia", WikipediaOptions("--timeout 1"), "Item", "trickle", output));
        QCOMPARE(output, std::string());
        const std::string error = tools->LastError();
        QVERIFY2(Contains(error, "SCRIPT REPORTS FATAL ERROR: Could not reach Wikipedia (no answer within the time "
                                 "limit)."),
                 error.c_str());
    }

    void openLibraryAnswerBecomesResults_data() { modes_data(); }
    void openLibraryAnswerBecomesResults()
    {
        QFETCH(int, mode);
        tools->UseMode(mode);
        std::string output;
        // "--limit 2" reaches the service as limit=2, and the two words are sent joined by "+".
        QVERIFY2(tools->RunSearch("openlibrary", OpenLibraryOptions() + " --limit 2", "Dune", "dune herbert", output),
                 tools->LastError().c_str());
        const std::vector<std::string> expected = {
            "label=Dune|||url=" + base + "/works/OL893415W|||linktitle=Dune|||score=100"
            "|||excerpthtml=by <i>Frank Herbert</i>, first published 1965|||source=openlibrary",
            "label=Dune|||url=" + base + "/works/OL1W|||linktitle=Dune <Messiah> & \"Children\"|||score=90"
            "|||excerpthtml=by <i>Frank Herbert, Brian &lt;Herbert&gt;</i>|||source=openlibrary"};
        QCOMPARE(TextLines(output), expected);
        // The fields list is sent with its commas encoded as %2C.
        QCOMPARE(Requests().back().target,
                 std::string("/search.json?q=dune+herbert&limit=2&fields=key%2Ctitle%2Cauthor_name%2Cfirst_publish_year"));
    }

    // Each row names the terms that select a recorded failing answer, extra options, and the start
    // of the message the user must see.
    void serviceFailuresAreToldToTheUser_data()
    {
        QTest::addColumn<QString>("terms");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("message");
        QTest::newRow("error answer") << "broken" << "" << "Wikipedia answered with an error (HTTP 500).";
        // Contains is used below, so a row may give only the start of a message, as here and in
        // the ftp row, whose port varies.
        QTest::newRow("not json") << "garbage" << "" << "Wikipedia sent an answer that Morvanta could not read";
        QTest::newRow("too many requests, long wait")
            << "busy" << "" << "Wikipedia asks Morvanta to slow down (too many requests). Please wait 3600 seconds";
        QTest::newRow("slow answer") << "slow" << "--timeout 0.5"
                                     << "Could not reach Wikipedia (no answer within the time limit).";
        // Followed, a redirect to another protocol would leave the time limit behind.
        QTest::newRow("redirect to ftp") << "ftpredirect" << "--timeout 1"
                                         << "Could not reach Wikipedia (a redirect to ftp://127.0.0.1:";
        // This --endpoint follows the one WikipediaOptions already gives, and the expected message
        // shows the later file address is the one rejected.
        QTest::newRow("local file address") << "jupiter" << "--endpoint file:///etc/passwd"
                                            << "The search address (--endpoint) must be an http or https address";
    }
    void serviceFailuresAreToldToTheUser()
    {
        QFETCH(QString, terms);
        QFETCH(QString, options);
        QFETCH(QString, message);
        tools->UseMode(PythonModeChildProcess);
        // Preset so the check below proves a failure clears the output.
        std::string output = "stale";
        QVERIFY(!tools->RunSearch("wikipedia", WikipediaOptions(options.toStdString()), "Item", terms.toStdString(),
                                  output));
        QCOMPARE(output, std::string());
        const std::string error = tools->LastError();
        QVERIFY2(Contains(error, "SCRIPT REPORTS FATAL ERROR: " + message.toStdString()), error.c_str());
    }

    void unreachableServiceIsToldToTheUser()
    {
        // Listening and then closing frees a local port on which nothing listens, so the
        // connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const std::string address = "http://127.0.0.1:" + std::to_string(closed.serverPort());
        closed.close();
        tools->UseMode(PythonModeEmbedded);
        std::string output;
        QVERIFY(!tools->RunSearch("openlibrary", "--endpoint " + address + "/search.json --interval 0", "Item", "x",
                                  output));
        // Only the text up to the opening parenthesis is compared, since the reason that follows
        // is not fixed here.
        QVERIFY2(Contains(tools->LastError(), "SCRIPT REPORTS FATAL ERROR: Could not reach Open Library ("),
                 tools->LastError().c_str());
    }

    void tooManyRequestsIsRetriedAfterTheAskedWait()
    {
        tools->UseMode(PythonModeChildProcess);
        std::string output;
        QVERIFY2(tools->RunSearch("wikipedia", WikipediaOptions(), "Item", "busyonce", output),
                 tools->LastError().c_str());
        // Two result lines and two logged requests for "busyonce": the first answer asked for a
        // wait, the retry succeeded.
        QCOMPARE(TextLines(output).size(), size_t(2));
        QCOMPARE(RequestsFor("busyonce"), 2);
    }

    void requestsToOneServiceKeepTheirPaceAcrossRuns()
    {
        tools->UseMode(PythonModeChildProcess);
        // A one-second interval and no --pagebase; the two searches are separate runs, so the pace
        // must be kept between runs, not only within one.
        const std::string options = "--endpoint " + base + "/w/rest.php/v1/search/page --interval 1";
        std::string output;
        QVERIFY2(tools->RunSearch("wikipedia", options, "Item", "pace1", output), tools->LastError().c_str());
        QVERIFY2(tools->RunSearch("wikipedia", options, "Item", "pace2", output), tools->LastError().c_str());
        const std::vector<Request> requests = Requests();
        QVERIFY(requests.size() >= 2);
        QVERIFY(Contains(requests.back().target, "q=pace2&"));
        QVERIFY(Contains(requests[requests.size() - 2].target, "q=pace1&"));
        // The gap between the last two requests must be at least 0.8 seconds, a margin below the
        // one-second interval.
        QVERIFY2(requests.back().time - requests[requests.size() - 2].time >= 0.8,
                 std::to_string(requests.back().time - requests[requests.size() - 2].time).c_str());
    }

    void answersAreReusedWithinTheCacheAgeAndRefreshedAfter_data() { modes_data(); }
    void answersAreReusedWithinTheCacheAgeAndRefreshedAfter()
    {
        QFETCH(int, mode);
        ClearCache();
        // The second argument is the cache age; the comment below treats "10" as ten minutes.
        tools->UseMode(mode, "10");
        // The mode number makes the terms differ per row, e.g. "cached1", so each mode's row has
        // its own cached answer and request count.
        const std::string terms = "cached" + std::to_string(mode);
        std::string first, second;
        QVERIFY2(tools->RunSearch("wikipedia", WikipediaOptions(), "Item", terms, first), tools->LastError().c_str());
        QVERIFY2(tools->RunSearch("wikipedia", WikipediaOptions(), "Item", terms, second), tools->LastError().c_str());
        // The second run was answered from the cache: one request, the same output and one cache
        // file.
        QCOMPARE(RequestsFor(terms), 1);
        QCOMPARE(second, first);
        const std::vector<std::string> cached = CacheFiles();
        QCOMPARE(cached.size(), size_t(1));

        // Eleven minutes later the ten-minute-old answer is asked for again.
        std::filesystem::last_write_time(cached[0],
                                         std::filesystem::last_write_time(cached[0]) - std::chrono::minutes(11));
        QVERIFY2(tools->RunSearch("wikipedia", WikipediaOptions(), "Item", terms, second), tools->LastError().c_str());
        QCOMPARE(RequestsFor(terms), 2);
        QCOMPARE(second, first);
    }

    void noCacheAtAgeZeroAndNoCachedBrokenAnswer()
    {
        ClearCache();
        // At age "0" both runs go to the server and no cache file is written.
        tools->UseMode(PythonModeEmbedded, "0");
        std::string output;
        QVERIFY2(tools->RunSearch("wikipedia", WikipediaOptions(), "Item", "uncached", output),
                 tools->LastError().c_str());
        QVERIFY2(tools->RunSearch("wikipedia", WikipediaOptions(), "Item", "uncached", output),
                 tools->LastError().c_str());
        QCOMPARE(RequestsFor("uncached"), 2);
        QVERIFY(CacheFiles().empty());

        tools->UseMode(PythonModeEmbedded, "10");
        // "garbage" was also searched by a failure row earlier and the log keeps every test's
        // requests, so the count is compared with its value before.
        const int before = RequestsFor("garbage");
        QVERIFY(!tools->RunSearch("wikipedia", WikipediaOptions(), "Item", "garbage", output));
        QVERIFY(!tools->RunSearch("wikipedia", WikipediaOptions(), "Item", "garbage", output));
        // Both failing runs reached the server and left no cache file, so a broken answer is never
        // reused.
        QCOMPARE(RequestsFor("garbage"), before + 2);
        QVERIFY(CacheFiles().empty());
    }
};

// Builds the program's main, which runs each private slot as a test with its _data rows.
QTEST_MAIN(TestShippedSearches)
#include "tst_shippedsearches.moc"
