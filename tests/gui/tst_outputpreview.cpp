/*
 * Drives the main window through its output preview with a real web engine. The tests check that
 * the view is created only when first needed, that it loads its own temporary HTML file with
 * scripts and file or remote access turned off, and that outside addresses reach a hook instead of
 * the view. They also cover the status bar, the session-end signal handlers and a missing preview
 * module. Each test builds a TShownOnInput, and most call VisitThePreview before reading Page or
 * View. LoadedHtml, WaitForLoad and InPage turn the engine's asynchronous answers into blocking
 * waits with timeouts.
 */
#include <QtTest>

#include <csignal>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QWebEngineScript>
#include <QTabWidget>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "AdvMemo.h"
#include "AppWindows.h"
#include "LocalHttpServer.h"
#include "MainFormUnit.h"
#include "OptionsFormUnit.h"
#include "OutputBrowserModule.h"
#include "PreviewNavigation.h"
#include "ScriptTestHosts.h"
#include "SessionEndSignals.h"
#include "TempFolder.h"

namespace {

// The main window shown on the input page, with its temporary folder in a folder of
// the test's own; the preview has not been visited.
struct TShownOnInput
{
    // Declared before windows, so it is built first and destroyed last: the folder outlives every
    // window that may still write into it.
    TempFolder folder;
    TAppWindows windows;
    // Bound from windows.MainForm during construction, which works only because windows is
    // declared above this member.
    TMainForm& form = *windows.MainForm;

    TShownOnInput()
    {
        // Set before anything is shown, so the preview's own temporary HTML file is written inside
        // the test's folder rather than a shared one.
        form.TempFolder = QString::fromStdString(folder.path());
        // Starting on the input page keeps the preview unvisited, which
        // noViewUntilThePreviewIsNeeded checks by finding no view.
        form.ShowMainPage(form.TabSheetInput, false);
        form.show();
        (void)QTest::qWaitForWindowExposed(&form);
    }

    // Selecting the web browser sub-page is the step that makes the view when it does not yet
    // exist; the main page alone does not.
    void VisitThePreview()
    {
        form.ShowMainPage(form.TabSheetOutputView, true);
        form.ShowOutputPage(form.TabSheet_OutputWebBrowser);
    }

    // qobject_cast yields nullptr while the form has made no view yet, which tests use to tell
    // "not yet created" apart.
    QWebEngineView* View() const { return qobject_cast<QWebEngineView*>(form.EmbeddedWB_Output); }
    QWebEnginePage* Page() const { return qobject_cast<QWebEnginePage*>(form.OutputPreviewPage); }
};

// The page's HTML as the engine holds it, once it has finished loading.
QString LoadedHtml(QWebEnginePage* page)
{
    // toHtml answers through a callback run from the event loop, so qWaitFor below spins that loop
    // until the flag is set or 60 seconds pass.
    QString html;
    bool answered = false;
    page->toHtml([&](const QString& text) {
        html = text;
        answered = true;
    });
    (void)QTest::qWaitFor([&] { return answered; }, 60000);
    // Empty when no answer came within the timeout.
    return html;
}

// The spy must exist before the load starts. The result is true only if the latest loadFinished
// reported success and no newer load (for example a refresh) is still running.
bool WaitForLoad(QWebEnginePage* page, QSignalSpy& loaded)
{
    if (!QTest::qWaitFor([&] { return !loaded.isEmpty(); }, 60000))
        return false;
    return loaded.last().first().toBool() && !page->isLoading();
}

// The value of an expression evaluated in the program's own world of the page.
QVariant InPage(QWebEnginePage* page, const QString& expression)
{
    // ApplicationWorld runs this script apart from the page's own scripts, so it works even though
    // the page has JavaScript turned off.
    QVariant value;
    bool answered = false;
    page->runJavaScript(expression, QWebEngineScript::ApplicationWorld, [&](const QVariant& result) {
        value = result;
        answered = true;
    });
    (void)QTest::qWaitFor([&] { return answered; }, 20000);
    // An invalid QVariant when no answer came within 20 seconds, which reads as 0 or an empty
    // string.
    return value;
}

// The shipped converters, run by the Python the program links as a child process.
void UseShippedConverters(TShownOnInput& shown)
{
    // The tools folder is the parent of the shipped scripts folder; both are set before
    // ScanToolFiles reads them.
    shown.form.ToolsFolder = QString::fromStdString(ShippedScriptsFolder() + "/..");
    shown.form.ScriptsFolder = QString::fromStdString(ShippedScriptsFolder());
    shown.form.ScanToolFiles();
    // The option widgets are filled first because ApplyPythonOptions takes its settings from them.
    shown.windows.OptionsForm->ComboBoxWhichPythonMode->setCurrentIndex(PythonModeChildProcess);
    shown.windows.OptionsForm->acEditPythonExePath->setText(QString::fromStdString(LinkedPythonPrefix()));
    shown.form.ApplyPythonOptions();
}

} // namespace

// The one suite that starts the web engine. The preview's view is made only when
// the preview is first shown or given an output; made late, it still loads its own
// file, runs no script, refuses to go elsewhere and hands only web and mail
// addresses outside.
class TestOutputPreview : public QObject
{
    Q_OBJECT

private slots:
    void noViewUntilThePreviewIsNeeded()
    {
        TShownOnInput shown;
        // Showing the form on the input page alone creates no engine.
        QVERIFY(shown.form.EmbeddedWB_Output == nullptr);
        // Clearing the results writes an empty page but needs no engine.
        bool success = true;
        shown.form.ShowOutput(QString(), QString(), success);
        QVERIFY(shown.form.EmbeddedWB_Output == nullptr);
        shown.form.ShowOutputPage(shown.form.TabSheet_OutputPlaintext);
        shown.form.ShowMainPage(shown.form.TabSheetOutputView, true);
        QVERIFY(shown.form.EmbeddedWB_Output == nullptr);

        // Only this sub-page switch creates the view, parented to the web browser tab.
        shown.form.ShowOutputPage(shown.form.TabSheet_OutputWebBrowser);
        QWebEngineView* view = shown.View();
        QVERIFY(view != nullptr);
        QCOMPARE(shown.form.OutputBrowser(), view);
        QCOMPARE(view->objectName(), QStringLiteral("EmbeddedWB_Output"));
        QCOMPARE(view->parentWidget(), shown.form.TabSheet_OutputWebBrowser);
        // Becoming visible may take a while once the engine starts, hence the 30-second retry.
        QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), 30000);
    }

    void anOutputMadeBeforeTheFirstVisitIsThere()
    {
        TShownOnInput shown;
        bool success = true;
        // An HTML output given before any visit must create the view at once and load into it.
        shown.form.ShowOutput(QStringLiteral("<p>made early</p>"), QStringLiteral("HTML"), success);
        QVERIFY(success);
        QWebEngineView* view = shown.View();
        QVERIFY(view != nullptr);
        QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
        QVERIFY(WaitForLoad(view->page(), loaded));

        shown.VisitThePreview();
        // The later visit reuses the same view instead of making a second one.
        QCOMPARE(shown.View(), view);
        QCOMPARE(view->url().fileName(), QStringLiteral("temp_browserhtml.html"));
        QVERIFY(LoadedHtml(view->page()).contains(QStringLiteral("made early")));
    }

    void aViewMadeLateKeepsToItsOwnFile()
    {
        TShownOnInput shown;
        shown.VisitThePreview();
        QWebEnginePage* page = shown.Page();
        QVERIFY(page != nullptr);
        QCOMPARE(shown.View()->page(), page);
        QWebEngineSettings* settings = page->settings();
        // All three attributes are off on a view made late, as they are on one made early.
        QVERIFY(!settings->testAttribute(QWebEngineSettings::JavascriptEnabled));
        QVERIFY(!settings->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));
        QVERIFY(!settings->testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));

        QList<QUrl> openedOutside;
        // Replaces the real opening outside with a recorder, so each address the preview hands out
        // can be counted.
        shown.form.OpenPreviewAddressOutside = [&openedOutside](const QUrl& address) { openedOutside << address; };

        // The output's own script would retitle the page and add a paragraph.
        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
        bool success = true;
        shown.form.ShowOutput(QStringLiteral("<html><head><title>kept</title></head><body><p>preview</p>"
                                             "<script>document.title='ran';"
                                             "document.body.innerHTML+='<p>scr'+'ipted</p>';</script></body></html>"),
                              QStringLiteral("HTML"), success);
        QVERIFY(WaitForLoad(page, loaded));
        const QUrl local = page->url();
        QCOMPARE(local.fileName(), QStringLiteral("temp_browserhtml.html"));
        // The script would set the title to 'ran'; "kept" shows that it never ran.
        QCOMPARE(page->title(), QStringLiteral("kept"));
        // The script builds the text from 'scr'+'ipted', so the literal appears in the page only
        // if the script actually executed.
        QVERIFY(!LoadedHtml(page).contains(QStringLiteral("<p>scripted</p>")));

        // The status bar shows the address under the pointer.
        emit page->linkHovered(QStringLiteral("https://example.com/hovered"));
        // The hovered address replaces the status text immediately, with no wait.
        QCOMPARE(shown.form.StatusPanelText->text(), QStringLiteral("https://example.com/hovered"));

        // Going to a web address from the page leaves the preview where it is.
        page->load(QUrl(QStringLiteral("http://127.0.0.1:9/elsewhere")));
        // The refused load is handed to the hook asynchronously, so the count is polled for up to
        // 30 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(openedOutside.size(), 1, 30000);
        QCOMPARE(openedOutside.first(), QUrl(QStringLiteral("http://127.0.0.1:9/elsewhere")));
        page->load(QUrl(QStringLiteral("javascript:document.title='ran'")));
        // A refused javascript: address produces no signal to wait on, so a fixed pause gives it
        // time to act before the checks.
        QTest::qWait(200);
        QCOMPARE(page->url(), local);
        QCOMPARE(page->title(), QStringLiteral("kept"));
        // Still one: the javascript: address was neither loaded nor handed outside.
        QCOMPARE(openedOutside.size(), 1);
    }


    // An output's refresh to another local file leaves the preview on its own page.
    void anOutputLeadsTheViewToNoOtherLocalFile()
    {
        TShownOnInput shown;
        shown.VisitThePreview();
        QWebEnginePage* page = shown.Page();
        // A real file beside the preview's own file, so a followed refresh would visibly load
        // "SECRET".
        const QString secret = QString::fromStdString(shown.folder.path()) + QStringLiteral("/secret.html");
        QFile secretFile(secret);
        QVERIFY(secretFile.open(QIODevice::WriteOnly));
        secretFile.write("<html><head><title>SECRET</title></head><body>SECRET</body></html>");
        secretFile.close();

        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
        bool success = true;
        shown.form.ShowOutput(QStringLiteral("<html><head><title>kept</title><meta http-equiv=\"refresh\" content=\"0;url=")
                                  + QUrl::fromLocalFile(secret).toString()
                                  + QStringLiteral("\"></head><body><p>preview</p></body></html>"),
                              QStringLiteral("HTML"), success);
        // Waits for any finished load, successful or not, since only the page that remains
        // afterwards matters.
        QVERIFY(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, 60000));
        QTest::qWait(1000); // room for the refresh
        QCOMPARE(page->url().fileName(), QStringLiteral("temp_browserhtml.html"));
        QVERIFY(!LoadedHtml(page).contains(QStringLiteral("SECRET")));
    }

    // The HTML written inside a Markdown output reaches the preview as HTML; the files
    // and web resources it names stay unloaded.
    void markdownsOwnHtmlLoadsNoLocalFileAndNoWebResource()
    {
        TShownOnInput shown;
        UseShippedConverters(shown);
        shown.VisitThePreview();
        QWebEnginePage* page = shown.Page();
        const QString folder = QString::fromStdString(shown.folder.path());
        // A 40×30 red image and a style sheet with an unusual colour make any load detectable:
        // naturalWidth 40 instead of 0, body colour rgb(1, 2, 3) instead of black.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(folder + QStringLiteral("/secret.png")));
        QFile css(folder + QStringLiteral("/secret.css"));
        QVERIFY(css.open(QIODevice::WriteOnly));
        css.write("body { color: rgb(1, 2, 3); }");
        css.close();
        // Counts the requests it receives; any fetch of the web image or the frame would raise
        // requestCount.
        LocalHttpServer server;
        const QString local = QUrl::fromLocalFile(folder).toString();
        // %1 is the folder's file URL, %2 the server's image and %3 its frame. The "beside" image
        // uses a relative name that would resolve next to the preview's file.
        const QString markdown = QStringLiteral("# Made *here*\n\n"
                                                "<div id=\"raw\">\n\n"
                                                "<img id=\"local\" src=\"%1/secret.png\"> <img id=\"beside\" src=\"secret.png\">\n"
                                                "<img id=\"web\" src=\"%2\">\n\n"
                                                "</div>\n\n"
                                                "<link rel=\"stylesheet\" href=\"%1/secret.css\">\n"
                                                "<iframe src=\"%3\"></iframe>\n")
                                     .arg(local, server.Url(QStringLiteral("/image.png")), server.Url(QStringLiteral("/frame")));

        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
        bool success = true;
        shown.form.ShowOutput(markdown, QStringLiteral("MARKDOWN"), success);
        QVERIFY(success);
        QVERIFY(WaitForLoad(page, loaded));
        const QString html = LoadedHtml(page);
        // The heading proves the Markdown was converted, and the div and img prove the raw HTML
        // passed through unescaped.
        QVERIFY2(html.contains(QStringLiteral("<h1>Made <em>here</em></h1>")) && html.contains(QStringLiteral("<div id=\"raw\">"))
                     && html.contains(QStringLiteral("<img id=\"local\"")),
                 qPrintable(html));
        // A page has finished loading once its images and style sheets have come.
        for (const char* id : {"local", "beside", "web"})
            QCOMPARE(InPage(page, QStringLiteral("document.getElementById('%1').naturalWidth").arg(id)).toInt(), 0);
        // Black is the default body colour; rgb(1, 2, 3) would mean secret.css had been applied.
        QCOMPARE(InPage(page, QStringLiteral("getComputedStyle(document.body).color")).toString(),
                 QStringLiteral("rgb(0, 0, 0)"));
        // Zero requests shows that the web image and the iframe were blocked before any network
        // access.
        QCOMPARE(server.requestCount, 0);
    }

    // An output that sends itself to a web address opens nothing outside: only the
    // user's click does.
    void anOutputsOwnRefreshOpensNothingOutside()
    {
        TShownOnInput shown;
        shown.VisitThePreview();
        QWebEnginePage* page = shown.Page();
        QList<QUrl> openedOutside;
        shown.form.OpenPreviewAddressOutside = [&openedOutside](const QUrl& address) { openedOutside << address; };
        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
        bool success = true;
        shown.form.ShowOutput(QStringLiteral("<html><head><meta http-equiv=\"refresh\" content=\"0;url=http://127.0.0.1:9/\">"
                                             "</head><body><p>preview</p></body></html>"),
                              QStringLiteral("HTML"), success);
        QVERIFY(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, 60000));
        QTest::qWait(1000); // room for the refresh
        // The meta refresh alone handed nothing outside, and the page stayed on its own file.
        QCOMPARE(openedOutside.size(), 0);
        QCOMPARE(page->url().fileName(), QStringLiteral("temp_browserhtml.html"));

        // A link that is followed still opens outside. The page runs no script of its
        // own, so the click comes from the program's world.
        loaded.clear();
        shown.form.ShowOutput(QStringLiteral("<html><body><a id=\"web\" href=\"http://127.0.0.1:9/clicked\">web</a></body></html>"),
                              QStringLiteral("HTML"), success);
        QVERIFY(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, 60000));
        // The click comes from the application world because the page's own scripts cannot run.
        page->runJavaScript(QStringLiteral("document.getElementById('web').click()"), QWebEngineScript::ApplicationWorld);
        QTRY_COMPARE_WITH_TIMEOUT(openedOutside.size(), 1, 30000);
        QCOMPARE(openedOutside.first(), QUrl(QStringLiteral("http://127.0.0.1:9/clicked")));
    }

    // Under a pointer the page reports "no link" after each load (the offscreen test
    // platform has no pointer, so the test sends it). It lands after the run's last
    // status, which must still read. A link hovered shows its address until the
    // pointer leaves it.
    void aLoadedPageLeavesTheStatusAsTheRunSetIt()
    {
        TShownOnInput shown;
        shown.VisitThePreview();
        QWebEnginePage* page = shown.Page();
        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
        bool success = true;
        shown.form.ShowOutput(QStringLiteral("<p>done</p>"), QStringLiteral("HTML"), success);
        // The run's status is set after the output but before its load ends, so the "no link"
        // hover that follows a load arrives later.
        shown.form.SetStatus(QStringLiteral("Finished: Processing"));
        QVERIFY(WaitForLoad(page, loaded));
        emit page->linkHovered(QString());
        // An empty hover restores the run's status instead of clearing it.
        QCOMPARE(shown.form.StatusPanelText->text(), QStringLiteral("Finished: Processing"));

        emit page->linkHovered(QStringLiteral("https://example.com/a"));
        QCOMPARE(shown.form.StatusPanelText->text(), QStringLiteral("https://example.com/a"));
        emit page->linkHovered(QString());
        QCOMPARE(shown.form.StatusPanelText->text(), QStringLiteral("Finished: Processing"));
    }

    // The rule the view asks for every address, as a table.
    void theNavigationRule_data()
    {
        // userFollowsIt is false for a frame's or the page's own navigation; loads is the rule's
        // answer; opensOutside is whether the hook is called once.
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("userFollowsIt");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("opensOutside");
        QTest::newRow("own file") << "file:///tmp/temp_browserhtml.html" << true << true << false;
        // Still the own file despite the doubled slash and the anchor, so the comparison tolerates
        // both.
        QTest::newRow("own file, anchor") << "file:///tmp//temp_browserhtml.html#end" << true << true << false;
        QTest::newRow("own file in a frame") << "file:///tmp/temp_browserhtml.html" << false << true << false;
        QTest::newRow("other local file") << "file:///etc/passwd" << true << false << false;
        QTest::newRow("other local file in a frame") << "file:///etc/passwd" << false << false << false;
        // One letter short of the own file's name, and refused: the name must match exactly.
        QTest::newRow("file beside the own one") << "file:///tmp/temp_browserhtml.htm" << true << false << false;
        QTest::newRow("about:blank") << "about:blank" << true << true << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << true << false << false;
        QTest::newRow("other scheme") << "smb://host/share" << true << false << false;
        QTest::newRow("web page") << "https://example.com/page" << true << false << true;
        QTest::newRow("mail") << "mailto:a@example.com" << true << false << true;
        // A web address that the user did not follow is neither loaded nor handed outside.
        QTest::newRow("frame elsewhere") << "https://example.com/frame" << false << false << false;
    }

    void theNavigationRule()
    {
        QFETCH(QString, address);
        QFETCH(bool, userFollowsIt);
        QFETCH(bool, loads);
        QFETCH(bool, opensOutside);
        QList<QUrl> openedOutside;
        const QUrl ownPage = QUrl::fromLocalFile(QStringLiteral("/tmp/temp_browserhtml.html"));
        const bool loaded = FollowPreviewNavigation(QUrl(address), userFollowsIt, ownPage,
                                                    [&openedOutside](const QUrl& opened) { openedOutside << opened; });
        QCOMPARE(loaded, loads);
        QCOMPARE(openedOutside.size(), opensOutside ? 1 : 0);
    }

    void theEndOfTheSessionIsStillHeardOnceTheEngineRuns()
    {
        TShownOnInput shown;
        TSessionEndSignals sessionEnd;
        // The handlers are checked to be installed before the engine starts, so a later failure
        // points at the engine.
        QVERIFY(sessionEnd.IsInstalled());
        shown.form.AttachSessionEnd(&sessionEnd);
        shown.VisitThePreview();
        QSignalSpy loaded(shown.Page(), &QWebEnginePage::loadFinished);
        // Waiting for a finished load makes sure the engine is running before the handlers are
        // read.
        shown.Page()->load(QUrl(QStringLiteral("about:blank")));
        QVERIFY(WaitForLoad(shown.Page(), loaded));
        for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
            struct sigaction current {};
            // Passing nullptr as the new action only reads the current handler and changes
            // nothing.
            QVERIFY(::sigaction(signalNumber, nullptr, &current) == 0);
            // The handler must be neither the default nor ignore, or that signal would no longer
            // end the session.
            QVERIFY2(current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN, qPrintable(QString::number(signalNumber)));
        }
    }

    void aMissingModuleLeavesTheOtherViewsWorking()
    {
        TempFolder emptyProgramFolder;
        // An empty folder stands where the preview module would be looked up, so loading it fails.
        OverrideOutputBrowserModuleFolderForTesting(QString::fromStdString(emptyProgramFolder.path()));
        TShownOnInput shown;
        bool success = true;
        shown.form.ShowOutput(QStringLiteral("<p>still here</p>"), QStringLiteral("HTML"), success);
        QVERIFY(success);
        // No view is made, yet the output still succeeds.
        QVERIFY(shown.form.EmbeddedWB_Output == nullptr);
        // The HTML source view still receives the output.
        QVERIFY(shown.form.AdvMemo_OutputHtmlSource->toPlainText().contains(QStringLiteral("still here")));
        QVERIFY(shown.form.StatusPanelText->text().startsWith(QStringLiteral("ERROR: The web preview is not available: ")));
        shown.VisitThePreview();
        auto* reason = shown.form.TabSheet_OutputWebBrowser->findChild<QLabel*>(QStringLiteral("LabelPreviewUnavailable"));
        QVERIFY(reason != nullptr);
        // Plain text makes the failure reason display literally, with no markup interpreted.
        QCOMPARE(reason->textFormat(), Qt::PlainText);
        QVERIFY(reason->text().contains(OutputBrowserModuleFileName()));
        // Puts the module folder back from MV_PROGRAM_DIR so later tests find the module again.
        OverrideOutputBrowserModuleFolderForTesting(qEnvironmentVariable("MV_PROGRAM_DIR"));
    }
};

int main(int argc, char* argv[])
{
    // Qt WebEngine needs shared OpenGL contexts, and the attribute only takes effect if set before
    // QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestOutputPreview test;
    // qExec runs the private slots in declaration order, each with its own fresh fixture.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_outputpreview.moc"
