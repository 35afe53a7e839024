/*
 * Tests the update notice dialog and the update check started at start-up or from the menu,
 * against a LocalHttpServer. CheckSetUp points the program folder, home, XDG folders and
 * update-info folder at temporary ones. It writes an update-info file that names the server's
 * version file, and it must be built before the TAppWindows it applies to. init swaps the notice's
 * page opener for a recorder into g_opened, so pressing a page button opens nothing. cleanup
 * deletes any notice left open and restores the downloader module folder from MV_PROGRAM_DIR.
 * Waits on threads and servers use QTRY macros with 30-second limits.
 */
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "AppWindows.h"
#include "Kvutils_win_mini.h"
#include "LongLineTextEdit.h"
#include "LocalHttpServer.h"
#include "MainFormUnit.h"
#include "OptionsFormUnit.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "UpdateCheckRunner.h"
#include "UpdateDownloaderModule.h"
#include "UpdateNoticeDialog.h"

namespace {

// The addresses the notice asked to open, in order. init clears it before every slot.
std::vector<std::string> g_opened;

void RecordOpened(const std::string& address)
{
    g_opened.push_back(address);
}

// Clicks only when the button would be visible with its window shown and is enabled. It returns
// whether it clicked, so QVERIFY(Press(...)) fails on a hidden or disabled button.
bool Press(QPushButton* button)
{
    const bool pressable = button->isVisibleTo(button->window()) && button->isEnabled();
    if (pressable)
        QTest::mouseClick(button, Qt::LeftButton);
    return pressable;
}

// Returns the first visible notice among the top-level widgets, or null when none is open.
TUpdateNoticeDialog* OpenNotice()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* notice = qobject_cast<TUpdateNoticeDialog*>(widget); notice != nullptr && notice->isVisible())
            return notice;
    }
    return nullptr;
}

// A home and an update-info folder of their own; the update-info file names a
// version file on the local server. The program stands in the built program's
// folder, whose embedder module the start-up needs.
class CheckSetUp
{
public:
    // The trailing "/" is added to the program folder. The installed version 1.11.01 written here
    // is what the remote version is compared with.
    explicit CheckSetUp(LocalHttpServer& server)
    {
        OverrideProgramFolderForTesting(qEnvironmentVariable("MV_PROGRAM_DIR").toStdString() + "/");
        m_environment.set("HOME", m_home.path());
        m_environment.set("XDG_CONFIG_HOME", m_home.file(".config"));
        m_environment.set("XDG_DATA_HOME", m_home.file(".local/share"));
        m_environment.set("MORVANTA_UPDATE_INFO_FOLDER", m_info.path());
        m_info.write("Morvanta.qzupdate", "<WebPage>https://morvanta.example.org/</WebPage>\r\n<Version>1.11.01</Version>\r\n"
                                          "<VersionFileRemote>" +
                                              server.Url(QStringLiteral("/v.txt")).toStdString() +
                                              "</VersionFileRemote>\r\n");
    }

    // An empty folder ends the program-folder override for later slots.
    ~CheckSetUp() { OverrideProgramFolderForTesting(""); }

    // A FIFO in place of the update-info file, which nothing ever writes into.
    bool PutFifoAtTheInfoFile() const
    {
        const std::string file = m_info.file("Morvanta.qzupdate");
        // Fails if the file cannot be removed or the FIFO cannot be made. Reading a FIFO that has
        // no writer blocks, which is the case under test.
        return std::remove(file.c_str()) == 0 && ::mkfifo(file.c_str(), 0600) == 0;
    }

    std::string RedirectFileText() const
    {
        // The redirect file that start-up writes under the temporary XDG_DATA_HOME.
        return m_home.read(".local/share/Corvandel/QzUpdater/RedirectFiles/Morvanta.qzupdateredirect");
    }

private:
    // Members are built in this order and destroyed in reverse, so both folders exist when the
    // constructor sets the environment from their paths, and m_environment goes before them.
    TempFolder m_home;
    TempFolder m_info;
    ScopedEnvironment m_environment;
};

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        g_opened.clear();
        // OpenPage is a static hook, so it is set again in every slot.
        TUpdateNoticeDialog::OpenPage = RecordOpened;
    }

    void cleanup()
    {
        // Deleting a notice removes it from the top-level widgets, which lets the loop end.
        while (TUpdateNoticeDialog* notice = OpenNotice())
            delete notice;
        // Two slots point the downloader module at other folders; this puts back the program's
        // own.
        OverrideUpdateDownloaderModuleFolderForTesting(qEnvironmentVariable("MV_PROGRAM_DIR"));
    }

    void theNoticeShowsItsTextsPlainAndOnlyItsPages_data()
    {
        QTest::addColumn<QString>("webPage");
        QTest::addColumn<QString>("updaterPage");
        QTest::addColumn<QString>("buttons");  // W U C, "-" hidden
        QTest::newRow("both pages") << "https://a/" << "https://u/" << "WUC";
        QTest::newRow("no program page") << "" << "https://u/" << "-UC";
        QTest::newRow("no updater page") << "https://a/" << "" << "W-C";
        QTest::newRow("neither") << "" << "" << "--C";
    }

    void theNoticeShowsItsTextsPlainAndOnlyItsPages()
    {
        QFETCH(QString, webPage);
        QFETCH(QString, updaterPage);
        QFETCH(QString, buttons);
        // The arguments are parent, program page, updater page, title, message and what's-new
        // text. An empty page hides its button. The message is shown as plain text with CRLF
        // turned into "\n", so "<b>" stays visible.
        TUpdateNoticeDialog* notice =
            ShowUpdateNotice(nullptr, webPage, updaterPage, QStringLiteral("T"), QStringLiteral("<b>x</b>\r\n\r\ny"),
                             QString());
        QString shown;
        shown += notice->ButtonProgramWebPage->isVisibleTo(notice) ? "W" : "-";
        shown += notice->ButtonUpdaterWebPage->isVisibleTo(notice) ? "U" : "-";
        shown += notice->ButtonClose->isVisibleTo(notice) ? "C" : "-";
        QCOMPARE(shown, buttons);
        QCOMPARE(notice->windowTitle(), QStringLiteral("T"));
        QCOMPARE(notice->LabelMessage->textFormat(), Qt::PlainText);
        QCOMPARE(notice->LabelMessage->text(), QStringLiteral("<b>x</b>\n\ny"));
        QVERIFY(notice->LabelWhatsNew->isVisibleTo(notice));
        QCOMPARE(notice->LabelWhatsNew->text(), QStringLiteral("WHAT'S NEW:"));
    }

    void pagesOpenOnlyOnTheWebAndOnlyCloseEndsTheNotice()
    {
        // A QPointer lets the test see the dialog deleted after Close. The program page is a file:
        // address, so its button still shows but opens nothing: only the updater page is recorded,
        // once per press.
        QPointer<TUpdateNoticeDialog> notice =
            ShowUpdateNotice(nullptr, QStringLiteral("file:///etc/passwd"), QStringLiteral("https://u/"),
                             QStringLiteral("T"), QStringLiteral("m"), QStringLiteral("a\r\nb"));
        QCOMPARE(notice->MemoWhatsNew->toPlainText(), QStringLiteral("a\nb"));
        QVERIFY(Press(notice->ButtonProgramWebPage));
        QVERIFY(Press(notice->ButtonUpdaterWebPage));
        QVERIFY(Press(notice->ButtonUpdaterWebPage));
        QCOMPARE(g_opened, (std::vector<std::string>{"https://u/", "https://u/"}));

        // Escape leaves the notice open; only the Close button ends it.
        QTest::keyClick(notice, Qt::Key_Escape);
        QVERIFY(notice->isVisible());
        QVERIFY(Press(notice->ButtonClose));
        QTRY_VERIFY_WITH_TIMEOUT(notice.isNull(), 30000);
    }

    void eachNoticeKeepsItsOwnPages()
    {
        // Two notices are open at once, and the first one's button must open the first page, not
        // the one shown last.
        TUpdateNoticeDialog* first = ShowUpdateNotice(nullptr, QStringLiteral("https://first/"), QString(),
                                                      QStringLiteral("1"), QString(), QString());
        ShowUpdateNotice(nullptr, QStringLiteral("https://second/"), QString(), QStringLiteral("2"), QString(), QString());
        QVERIFY(Press(first->ButtonProgramWebPage));
        QCOMPARE(g_opened, (std::vector<std::string>{"https://first/"}));
    }

    void theStartUpCheckLeavesTheWindowWorkingWhileTheServerIsSilent()
    {
        LocalHttpServer server;
        // A silent route never answers, so the check stays waiting after its one request.
        server.routes["/v.txt"].silent = true;
        CheckSetUp setUp(server);
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        form.StartUp();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE_WITH_TIMEOUT(server.requestCount, 1, 30000);
        QVERIFY(form.UpdateChecks->IsRunning());
        // The window answers: a menu command works while the check waits.
        form.SetStatus(QStringLiteral("working"));
        QCoreApplication::processEvents();
        QCOMPARE(form.StatusPanelText->text(), QStringLiteral("working"));
        QVERIFY(form.isEnabled());
        // Closing the program ends the wait.
        QElapsedTimer clock;
        clock.start();
        form.UpdateChecks->AbortAll();
        // AbortAll must end the wait within 10 seconds.
        QVERIFY(clock.elapsed() < 10000);  // well before the request's own 15-second timeout
        QVERIFY(!form.UpdateChecks->IsRunning());
        QVERIFY(OpenNotice() == nullptr);
    }

    // The check reads the update-info file on its worker: a FIFO there must not hold it,
    // or closing the program would wait for that thread for ever.
    void aFifoAtTheUpdateInfoFileEndsTheCheckAtOnce()
    {
        LocalHttpServer server;
        CheckSetUp setUp(server);
        // The FIFO stops the check before any request, and the check must still end with no
        // notice.
        QVERIFY(setUp.PutFifoAtTheInfoFile());
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        form.StartUp();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // UpdateChecks stays null until a check starts, so the test waits for it before asking
        // whether it runs.
        QTRY_VERIFY_WITH_TIMEOUT(form.UpdateChecks != nullptr, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!form.UpdateChecks->IsRunning(), 30000);
        QCOMPARE(server.requestCount, 0);
        QVERIFY(OpenNotice() == nullptr);
    }

    void theStartUpCheckShowsANewerVersionOnly_data()
    {
        QTest::addColumn<QByteArray>("remote");
        QTest::addColumn<bool>("notice");
        // Versions compare part by part as numbers: 1.12 is newer than 1.11.01, 1.11.1 equals it,
        // and 1.9 is older even though it sorts higher as a string.
        QTest::newRow("newer") << QByteArray("1.12") << true;
        QTest::newRow("same") << QByteArray("1.11.1") << false;
        QTest::newRow("older") << QByteArray("1.9") << false;
    }

    void theStartUpCheckShowsANewerVersionOnly()
    {
        QFETCH(QByteArray, remote);
        QFETCH(bool, notice);
        LocalHttpServer server;
        server.routes["/v.txt"].body = "<Program_Version>" + remote + "</Program_Version>\r\n";
        // Only a newer version fetches what's-new, which makes two requests. The notice shows just
        // the section from "@1.12" up to the next "@" header.
        server.routes["/whatsnew.txt"].body = "@1.12\r\nFaster.\r\n@1.11.01\r\nOlder.\r\n";
        CheckSetUp setUp(server);
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        form.StartUp();
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(form.UpdateChecks != nullptr && !form.UpdateChecks->IsRunning(), 30000);
        QCoreApplication::processEvents();
        QCOMPARE(server.requestCount, notice ? 2 : 1);
        TUpdateNoticeDialog* shown = OpenNotice();
        QCOMPARE(shown != nullptr, notice);
        if (shown != nullptr) {
            QCOMPARE(shown->LabelMessage->text(),
                     QStringLiteral("A new version of Morvanta is available (v1.12).\n\n"
                                    "You can now visit the web page and download the latest update."));
            QCOMPARE(shown->MemoWhatsNew->toPlainText(), QStringLiteral("@1.12\nFaster.\n"));
            QVERIFY(!shown->ButtonUpdaterWebPage->isVisibleTo(shown));
        }
    }

    void theMenuReportsAnUpToDateProgram()
    {
        LocalHttpServer server;
        server.routes["/v.txt"].body = "<Program_Version>1.11.01</Program_Version>\r\n";
        CheckSetUp setUp(server);
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        // With the start-up check off, no check runs until the menu item is triggered, so
        // UpdateChecks stays null.
        form.OptionsForm->CheckBoxCheckUpdatesStartup->setChecked(false);
        form.StartUp();
        form.show();
        QCoreApplication::processEvents();
        QVERIFY(form.UpdateChecks == nullptr);
        form.UpdateCheckItem->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(form.UpdateChecks != nullptr && !form.UpdateChecks->IsRunning(), 30000);
        QMessageBox* box = nullptr;
        // The message box is found by its object name. Its text uses CRLF ends and a leading space
        // on the last sentence.
        QTRY_VERIFY_WITH_TIMEOUT((box = form.findChild<QMessageBox*>(QStringLiteral("UpdateCheckMessage"))) != nullptr, 30000);
        QCOMPARE(box->windowTitle(), QStringLiteral("Update Check for: Morvanta"));
        QCOMPARE(box->text(), QStringLiteral("Morvanta is up to date (v1.11.01).\r\n\r\n Update check complete."));
        // Start-up writes MV_PROGRAM_DIR to the redirect file as set, without the "/" CheckSetUp
        // adds.
        box->accept();
        // Start-up also left the updater the program's folder.
        QCOMPARE(QString::fromStdString(setUp.RedirectFileText()), qEnvironmentVariable("MV_PROGRAM_DIR"));
    }

    // A check whose download waits where no abort reaches it does not hold up the
    // program's end: it is left behind, and when its download ends at last it shows
    // nothing and uses nothing of the runner and the windows that have gone.
    void aHeldCheckIsLeftBehindAndShowsNothing()
    {
        LocalHttpServer server;
        CheckSetUp setUp(server);
        TempFolder markers;
        ScopedEnvironment environment;
        // The held module creates "entered" when its download starts, waits until "release"
        // exists, then creates "ended".
        environment.set("MV_HELD_DOWNLOAD_ENTERED", markers.file("entered"));
        environment.set("MV_HELD_DOWNLOAD_RELEASE", markers.file("release"));
        environment.set("MV_HELD_DOWNLOAD_ENDED", markers.file("ended"));
        OverrideUpdateDownloaderModuleFolderForTesting(QStringLiteral(MV_HELD_NETWORK_MODULE_DIR));
        {
            TAppWindows windows;
            TMainForm& form = *windows.MainForm;
            form.OptionsForm->CheckBoxCheckUpdatesStartup->setChecked(false);
            form.StartUp();
            form.show();
            // From the menu, a failed download is shown.
            form.UpdateCheckItem->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromStdString(markers.file("entered"))), 30000);
            // AbortAll returns and the runner reports not running while the download is still
            // held.
            form.UpdateChecks->AbortAll();
            QVERIFY(!form.UpdateChecks->IsRunning());
        }
        // The windows and the runner are already gone when the held download is let go.
        markers.write("release", "");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromStdString(markers.file("ended"))), 30000);
        // Whatever the check posted before its thread ended arrives now.
        QCoreApplication::processEvents();
        // Events the ended check posted are handled by now, and none of them opened a notice.
        QVERIFY(OpenNotice() == nullptr);
    }

    // A program folder that lost its network module: the check ends as on a failed
    // download and says so, and the program goes on.
    void theMenuCheckWithoutTheNetworkModuleReportsAFailedDownload()
    {
        LocalHttpServer server;
        server.routes["/v.txt"].body = "<Program_Version>9.0</Program_Version>\r\n";
        CheckSetUp setUp(server);
        TempFolder withoutModules;
        // An empty folder has no network module, so the download fails before any request reaches
        // the server.
        OverrideUpdateDownloaderModuleFolderForTesting(QString::fromStdString(withoutModules.path()));
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        form.OptionsForm->CheckBoxCheckUpdatesStartup->setChecked(false);
        form.StartUp();
        form.show();
        form.UpdateCheckItem->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(form.UpdateChecks != nullptr && !form.UpdateChecks->IsRunning(), 30000);
        TUpdateNoticeDialog* shown = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((shown = OpenNotice()) != nullptr, 30000);
        const QString failed = QStringLiteral("Could not download internet version file for Morvanta at ") +
                               server.Url(QStringLiteral("/v.txt"));
        // The message starts with the failure text and the version-file address, and no request
        // was made.
        QVERIFY2(shown->LabelMessage->text().startsWith(failed), qPrintable(shown->LabelMessage->text()));
        QCOMPARE(server.requestCount, 0);
    }
};

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
