#include <QtTest>

#include <QApplication>
#include <QFile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "AppWindows.h"
#include "MainFormUnit.h"
#include "OutputPreviewPage.h"
#include "TempFolder.h"

// The one suite that starts the web engine: the preview of the main window loads its
// own file, refuses to go elsewhere and hands only web and mail addresses outside.
class TestOutputPreview : public QObject
{
    Q_OBJECT

private slots:
    void thePreviewKeepsToItsOwnFile()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        TOutputPreviewPage* page = form.OutputPreviewPage;
        QCOMPARE(form.EmbeddedWB_Output->page(), page);
        QWebEngineSettings* settings = page->settings();
        QVERIFY(!settings->testAttribute(QWebEngineSettings::JavascriptEnabled));
        QVERIFY(!settings->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));
        QVERIFY(!settings->testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));

        QList<QUrl> openedOutside;
        page->SetOpenOutside([&openedOutside](const QUrl& address) { openedOutside << address; });

        TempFolder folder;
        const std::string file = folder.write("temp_browserhtml.html", "<html><body><p>preview</p></body></html>");
        const QUrl local = QUrl::fromLocalFile(QString::fromStdString(file));
        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
        form.EmbeddedWB_Output->setUrl(local);
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 20000);
        QVERIFY(loaded.first().first().toBool());
        QCOMPARE(page->url(), local);

        // Going to a web address from the page leaves the preview where it is.
        loaded.clear();
        page->load(QUrl(QStringLiteral("http://127.0.0.1:9/elsewhere")));
        QTRY_COMPARE(openedOutside.size(), 1);
        QCOMPARE(openedOutside.first(), QUrl(QStringLiteral("http://127.0.0.1:9/elsewhere")));
        QTest::qWait(200);
        QCOMPARE(page->url(), local);

        // Addresses that are not web or mail addresses go nowhere.
        QVERIFY(!page->DecideNavigation(QUrl(QStringLiteral("javascript:alert(1)")), true));
        QVERIFY(!page->DecideNavigation(QUrl(QStringLiteral("smb://host/share")), true));
        QVERIFY(page->DecideNavigation(QUrl(QStringLiteral("about:blank")), true));
        // A frame inside the output that points elsewhere is not opened for the user.
        QVERIFY(!page->DecideNavigation(QUrl(QStringLiteral("https://example.com/frame")), false));
        QVERIFY(page->DecideNavigation(QUrl(QStringLiteral("mailto:a@example.com")), true) == false);
        QCOMPARE(openedOutside.size(), 2);
        QCOMPARE(openedOutside.last().scheme(), QStringLiteral("mailto"));
    }
};

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestOutputPreview test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_outputpreview.moc"
