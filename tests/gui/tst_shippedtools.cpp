// The shipped scripts that need no network, run by the program in all three
// interpreter modes: the preprocess split, the search-page link, the postprocess
// adjustments, the three output lists and the converters of the output preview.

#include <QtTest>

#include <QTextDocumentFragment>

#include "ShippedToolRuns.h"

namespace {

// A label that would break every output format if it were not escaped.
const std::string kHostileLabel = "caf\xc3\xa9 \"<b>&amp;[url]x[/url]'*_`\\";

// Returns everything after the first line break, which drops the format line a list script writes
// first. Text with no break at all gives an empty string; for example "a\nb" gives "b".
std::string WithoutFormatLine(const std::string& output)
{
    const size_t end = output.find('\n');
    return end == std::string::npos ? std::string() : output.substr(end + 1);
}

// Parses the HTML as Qt would render it and returns only the text a reader sees. Entities and
// escapes therefore count as the characters they stand for, so a test can check that escaped text
// reads exactly as written.
QString VisibleText(const std::string& html)
{
    return QTextDocumentFragment::fromHtml(QString::fromStdString(html)).toPlainText();
}

} // namespace

// Each slot runs a shipped script through one shared ShippedToolRuns and compares its output
// lines, or the error the script reported.
class TestShippedTools : public QObject
{
    Q_OBJECT

private:
    // Built once in initTestCase and released in cleanupTestCase, so all slots share it. Each slot
    // therefore sets its interpreter mode with UseMode before it runs anything.
    std::unique_ptr<ShippedToolRuns> tools;

    // Adds the rows that give each slot one int "mode" column, so the slot runs once per
    // interpreter mode.
    void modes_data() { AddInterpreterModeRows(); }

private slots:
    void initTestCase() { tools = std::make_unique<ShippedToolRuns>(); }
    void cleanupTestCase() { tools.reset(); }

    void typedLinesBecomeItems_data() { modes_data(); }
    void typedLinesBecomeItems()
    {
        QFETCH(int, mode);
        tools->UseMode(mode);
        // The six input lines mix numbering prefixes, a comment line, an empty line and CRLF ends.
        // The comment and empty lines give no item, so four items come out. A line with no "|"
        // searches for its label, and only the first "|" splits. For example, "A|||B" becomes
        // label "A" and search "||B".
        const std::string input = "1. Dune | Frank Herbert\r\n- Jupiter\r\n# a comment\r\n\r\n"
                                  "(3) " + kHostileLabel + " | terms\r\n\xe2\x80\xa2 A|||B\r\n";
        std::string output;
        QVERIFY2(tools->RunEntry(0, "splitlabel", "", input, output), tools->LastError().c_str());
        const std::vector<std::string> expected = {
            "label=Dune|||search=Frank Herbert", "label=Jupiter|||search=Jupiter",
            "label=" + kHostileLabel + "|||search=terms", "label=A|||search=||B"};
        QCOMPARE(TextLines(output), expected);

        // With "::" as the separator, "|" is ordinary text. So "Pear :: pear fruit|x" gives label
        // "Pear" and search "pear fruit|x", with both parts trimmed.
        QVERIFY2(tools->RunEntry(0, "splitlabel", "--separator \"::\"", "Pear :: pear fruit|x\r\n", output),
                 tools->LastError().c_str());
        QCOMPARE(TextLines(output), std::vector<std::string>{"label=Pear|||search=pear fruit|x"});
    }

    void searchPageLinkNeedsNoNetwork_data() { modes_data(); }
    void searchPageLinkNeedsNoNetwork()
    {
        QFETCH(int, mode);
        tools->UseMode(mode);
        std::string output;
        // The arguments are the script id, its options, the item line and the search terms. The
        // "|||" in the item becomes "| | |" in label and linktitle, so it cannot split fields. The
        // terms are percent-encoded in the address with spaces as "+", and are escaped in
        // excerpthtml ("&" to "&amp;").
        QVERIFY2(tools->RunSearch("searchlinks", "--site openlibrary", kHostileLabel + "|||x", "caf\xc3\xa9 & co",
                                  output),
                 tools->LastError().c_str());
        const std::vector<std::string> lines = TextLines(output);
        // A search-page link script gives exactly one result line per item.
        QCOMPARE(lines.size(), size_t(1));
        QCOMPARE(lines[0], "label=" + kHostileLabel + "| | |x|||url=https://openlibrary.org/search?q=caf%C3%A9+%26+co"
                           "|||linktitle=" + kHostileLabel + "| | |x|||score=100"
                           "|||excerpthtml=Search for <b>caf\xc3\xa9 &amp; co</b> on Open Library|||source=searchlinks");

        // Items that look like options are still the item's label and search terms.
        QVERIFY2(tools->RunSearch("searchlinks", "", "--help", "-x y", output), tools->LastError().c_str());
        // With no options the default site is used. "-x y" is encoded as "-x+y" and is not read as
        // an option.
        QVERIFY2(Contains(output, "label=--help|||url=https://duckduckgo.com/?q=-x+y|||linktitle=--help|||"),
                 output.c_str());
    }

    // Each row gives the options, whether the run must succeed, and text that must appear in the
    // output on success or in LastError on failure.
    void searchPageLinkOptions_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("works");
        QTest::addColumn<QString>("expected");
        // "{q}" is replaced by the encoded terms ("two words" becomes "two+words"), and the rest
        // of the template, "&x=1", is kept.
        QTest::newRow("template") << "--template https://example.org/find?text={q}&x=1" << true
                                  << "url=https://example.org/find?text=two+words&x=1|||";
        QTest::newRow("template without http")
            << "--template file:///etc/{q}" << false
            << "SCRIPT REPORTS FATAL ERROR: The search address (--template) must be an http or https address";
        QTest::newRow("template without {q}")
            << "--template https://example.org/" << false
            << "SCRIPT REPORTS FATAL ERROR: The search address (--template) needs {q}";
        QTest::newRow("unknown site") << "--site nowhere" << false
                                      << "SCRIPT REPORTS FATAL ERROR: Unknown site 'nowhere'";
    }
    void searchPageLinkOptions()
    {
        QFETCH(QString, options);
        QFETCH(bool, works);
        QFETCH(QString, expected);
        // These rows check option handling, so they run in the embedded mode only.
        tools->UseMode(PythonModeEmbedded);
        std::string output;
        const bool ok = tools->RunSearch("searchlinks", options.toStdString(), "Item", "two words", output);
        QCOMPARE(ok, works);
        // A failed run leaves its message in LastError, not in output, so the text to search is
        // chosen by the run's result.
        const std::string report = ok ? output : tools->LastError();
        QVERIFY2(Contains(report, expected.toStdString()), report.c_str());
    }

    void postprocessAdjustsResults_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // The shared input is one comment line and four results: three for item A (scores 50, none
        // and 100) and one for B. B's line has a signed score and an extra field whose value holds
        // "=".
        const QString results = "# kept comment\r\n"
                                "label=A|||url=http://a.org/1|||score=50\r\n"
                                "label=A|||url=https://en.wikipedia.org/2\r\n"
                                "label=B|||url=http://notwikipedia.org/3|||score=+7|||extra=x=y\r\n"
                                "label=A|||url=http://www.example.com/4|||score=100\r\n";
        // Used only to name the rows; the index is the mode value itself.
        const char* modes[] = {"python3 child", "embedded", "direct start"};
        for (int mode : {0, 1, 2}) {
            // With --count 1, each label keeps one line. The comment line is kept, and B's line
            // passes through unchanged, "+7" and "extra=x=y" included.
            QTest::addRow("best one per item, %s", modes[mode])
                << mode << "topresults" << "--count 1" << results
                << "# kept comment\nlabel=A|||url=https://en.wikipedia.org/2\n"
                   "label=B|||url=http://notwikipedia.org/3|||score=+7|||extra=x=y";
            QTest::addRow("score by domain, %s", modes[mode])
                << mode << "domainscore" << "--adjust wikipedia.org=+50 --adjust example.com=-100" << results
                << "# kept comment\nlabel=A|||url=http://a.org/1|||score=50\n"
                   "label=A|||url=https://en.wikipedia.org/2|||score=150\n"
                   "label=B|||url=http://notwikipedia.org/3|||score=+7|||extra=x=y\n"
                   "label=A|||url=http://www.example.com/4|||score=0";
        }
        // --count 0 keeps no result, and the comment line still passes through.
        QTest::newRow("no results kept") << 1 << "topresults" << "--count 0" << results << "# kept comment";
        // The bell character is removed and the tab becomes a space, so "bell\x07 tab\tend" reads
        // "bell tab end".
        QTest::newRow("control characters passed on are dropped")
            << 0 << "topresults" << "--count 3" << "label=A|||url=http://a.org/1|||linktitle=bell\x07 tab\tend\r\n"
            << "label=A|||url=http://a.org/1|||linktitle=bell tab end";
        // An --adjust value without "=" stops the script with the error instead of giving output.
        QTest::newRow("malformed adjustment")
            << 0 << "domainscore" << "--adjust wikipedia.org" << results
            << "SCRIPT REPORTS FATAL ERROR: The option --adjust wikipedia.org is not of the form domain=amount";
    }
    void postprocessAdjustsResults()
    {
        QFETCH(int, mode);
        QFETCH(QString, id);
        QFETCH(QString, options);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        tools->UseMode(mode);
        std::string output;
        const bool ok = tools->RunEntry(2, id.toStdString(), options.toStdString(), input.toStdString(), output);
        // Rows whose expected text starts with "SCRIPT REPORTS" are failure rows: the run must
        // fail and LastError must hold that text.
        if (expected.startsWith("SCRIPT REPORTS")) {
            QVERIFY(!ok);
            QVERIFY2(Contains(tools->LastError(), expected.toStdString()), tools->LastError().c_str());
            return;
        }
        QVERIFY2(ok, tools->LastError().c_str());
        std::vector<std::string> wanted;
        // The expected text is written with "\n" breaks and split into lines for comparison with
        // TextLines of the output.
        for (const QString& line : expected.split('\n'))
            wanted.push_back(line.toStdString());
        QCOMPARE(TextLines(output), wanted);
    }

    void outputListsAreLinkedAndEscaped_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("format");
        const char* modes[] = {"python3 child", "embedded", "direct start"};
        // Three formats in three modes make nine rows.
        for (int mode : {0, 1, 2}) {
            QTest::addRow("html, %s", modes[mode]) << mode << "htmllist" << "HTML";
            QTest::addRow("bbcode, %s", modes[mode]) << mode << "bbcodelist" << "BBCODE";
            QTest::addRow("markdown, %s", modes[mode]) << mode << "markdownlist" << "MARKDOWN";
        }
    }
    void outputListsAreLinkedAndEscaped()
    {
        QFETCH(int, mode);
        QFETCH(QString, id);
        QFETCH(QString, format);
        tools->UseMode(mode);
        // The title holds markup of all three formats, so each list script must escape it.
        const std::string title = "T [b]<i>&amp; \"q\" *x*";
        // Three results: one whose address holds "&" and parentheses, one with a javascript:
        // address, and a plain http address on the loopback host.
        const std::string results = "label=" + kHostileLabel + "|||url=https://example.org/a?x=1&y=(2)|||linktitle=" +
                                    title + "|||score=100\r\n"
                                    "label=" + kHostileLabel + "|||url=javascript:alert(1)|||linktitle=Bad link\r\n"
                                    "label=Second|||url=http://127.0.0.1/b|||linktitle=B\r\n";
        std::string output;
        QVERIFY2(tools->RunEntry(3, id.toStdString(), "", results, output), tools->LastError().c_str());
        // The first output line names the format, and that format picks the converter used below.
        QCOMPARE(TextLines(output).front(), "// OUTPUTFORMAT=" + format.toStdString());

        // The format line is dropped, and BBCode and Markdown are converted with the preview's
        // converters, so every format is checked as the same HTML.
        const std::string source = WithoutFormatLine(output);
        std::string html = source;
        if (format != "HTML") {
            const std::string error = tools->ConvertToHtml(format.toStdString(), source, html);
            QVERIFY2(error.empty(), error.c_str());
        }
        const QString visible = VisibleText(html);
        // The rendered text shows the hostile label and the title as written, which holds only if
        // each was escaped.
        QVERIFY2(visible.contains(QString::fromStdString(kHostileLabel)), qPrintable(visible));
        QVERIFY2(visible.contains(QString::fromStdString(title)), qPrintable(visible));
        QVERIFY2(visible.contains("Bad link") && visible.contains("Second"), qPrintable(visible));
        // The "&" in the address is escaped as "&amp;" inside the href.
        QVERIFY2(Contains(html, "<a href=\"https://example.org/a?x=1&amp;y="), html.c_str());
        QVERIFY2(Contains(html, "<a href=\"http://127.0.0.1/b\">B</a>"), html.c_str());
        // The javascript: address appears nowhere in the HTML, while its title "Bad link" is still
        // shown.
        QVERIFY2(!Contains(html, "javascript:"), html.c_str());
    }

    void unknownOutputIsShownAsPreformattedText_data() { modes_data(); }
    void unknownOutputIsShownAsPreformattedText()
    {
        QFETCH(int, mode);
        tools->UseMode(mode);
        std::string html;
        // An unknown format is wrapped whole in <pre> with "<", ">" and "&" escaped and the CRLF
        // ends kept, then followed by "\r\n". For example, "&amp;" becomes "&amp;amp;".
        const std::string error = tools->ConvertToHtml("UNKNOWN", "a <b>&amp;</b> \xc3\xa9\r\nline 2\r\n", html);
        QVERIFY2(error.empty(), error.c_str());
        QCOMPARE(html, std::string("<pre>a &lt;b&gt;&amp;amp;&lt;/b&gt; \xc3\xa9\r\nline 2\r\n</pre>\r\n"));
    }
};

QTEST_MAIN(TestShippedTools)
#include "tst_shippedtools.moc"
