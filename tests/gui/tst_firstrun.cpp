// A whole first run of the real program: a fresh configuration folder, the program
// folder with the shipped tools and the new-project template, three typed items and
// the Run button, then linked output in every output view. Nothing is answered: any
// window that asks something fails the test.

#include <memory>
#include <optional>

#include <QtTest>
#include <QScopeGuard>

#include <unistd.h>

#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "AdvMemo.h"
#include "AppWindows.h"
#include "Kvutils_win_mini.h"
#include "LongLineTextEdit.h"
#include "MainFormUnit.h"
#include "Main_clientsave.h"
#include "OneInstance.h"
#include "OptionsFormUnit.h"
#include "OutputViews.h"
#include "ProgressFormUnit.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

bool CopyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

// The built program's shipped files in a program folder of the test's own, so the
// start-up's writes beside the program stay in the test.
bool FillProgramFolder(const QString& folder)
{
    const QString built = qEnvironmentVariable("MV_PROGRAM_DIR") + QLatin1Char('/');
    return CopyFolder(built + "Tools", folder + "Tools") && CopyFolder(built + "ProjectData", folder + "ProjectData") &&
           QFile::copy(built + "Morvanta.html", folder + "Morvanta.html");
}

// Closes every modal window that turns up and keeps what it said.
class TModalRecorder : public QObject
{
public:
    TModalRecorder()
    {
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr)
                return;
            auto* box = qobject_cast<QMessageBox*>(modal);
            Seen << modal->windowTitle() + (box ? QStringLiteral(": ") + box->text() : QString());
            modal->close();
        });
        m_timer.start();
    }
    QStringList Seen;

private:
    QTimer m_timer;
};

QString PageHtml(QWebEngineView* view)
{
    // Shared with the callback, which may still come after a wait that gave up.
    auto answer = std::make_shared<std::optional<QString>>();
    view->page()->toHtml([answer](const QString& text) { *answer = text; });
    if (!QTest::qWaitFor([answer] { return answer->has_value(); }, 60000))
        return QString();
    return **answer;
}

QString FileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool PutFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Key by key; QTest::keyClicks takes ASCII only.
void TypeLine(QWidget* widget, const QString& line)
{
    for (const QChar ch : line) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(widget, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    QTest::keyClick(widget, Qt::Key_Return);
}

const QString kLink = QStringLiteral("<a href=\"https://");

} // namespace

class TestFirstRun : public QObject
{
    Q_OBJECT

private slots:
    void freshStartRunsTheTemplateToLinkedOutput()
    {
        TempFolder home;
        TempFolder program;
        QVERIFY(FillProgramFolder(Q(program.path())));
        ScopedEnvironment environment;
        environment.useFreshHome(home.path());
        OverrideProgramFolderForTesting(program.path());
        {
            TModalRecorder modals;
            TAppWindows windows;
            TMainForm& form = *windows.MainForm;
            form.StartUp();
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));

            // First use brought the template's lists; the search needs no network.
            QVERIFY(!windows.OptionsForm->CheckBox_FirstUse->isChecked());
            QVERIFY2(form.ScriptGridToText(1).startsWith("id=searchlinks#&#"), qPrintable(form.ScriptGridToText(1)));
            QVERIFY(form.ScriptGridToText(3).startsWith("id=htmllist#&#"));

            form.AdvMemoInput->clear();
            const QStringList items = {"Dune | Dune Frank Herbert", "2. Tom & Jerry <DVD>",
                                       QString::fromUtf8("Caf\xc3\xa9 cr\xc3\xa8me")};
            for (const QString& item : items)
                TypeLine(form.AdvMemoInput, item);
            QCOMPARE(form.AdvMemoInput->toPlainText(), items.join("\n") + "\n");
            QTest::mouseClick(form.ButtonDoAll, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!form.RunInProgress(), 60000);
            QVERIFY2(modals.Seen.isEmpty(), qPrintable(modals.Seen.join("\n")));
            const QString progress = windows.ProgressForm->RichView->toPlainText();
            QVERIFY2(progress.endsWith("Finished: Processing."), qPrintable(progress));
            QCOMPARE(form.NextGrid_ParsedInput->topLevelItemCount(), 3);
            QCOMPARE(form.NextGrid_Results->topLevelItemCount(), 3);
            QCOMPARE(form.NextGrid_ParsedInput->topLevelItem(0)->text(2), QStringLiteral("Dune Frank Herbert"));

            // The source as the output script wrote it, its HTML form, and the page.
            const QString source = form.AdvMemoOutputPlaintext->toPlainText();
            QVERIFY2(source.count(kLink) == 3, qPrintable(source));
            QVERIFY2(source.contains("Tom &amp; Jerry &lt;DVD&gt;"), qPrintable(source));
            QVERIFY(source.contains(QString::fromUtf8("Caf\xc3\xa9 cr\xc3\xa8me")));
            QVERIFY(!source.contains("OUTPUTFORMAT"));
            const QString html = form.AdvMemo_OutputHtmlSource->toPlainText();
            QVERIFY2(html.count(kLink) == 3, qPrintable(html));
            const QString browserFile = BrowserFilePath(form.TempFolder);
            QVERIFY(FileText(browserFile).count(kLink) == 3);
            // The run showed the preview, so its view exists now and holds the page.
            auto* view = qobject_cast<QWebEngineView*>(form.EmbeddedWB_Output);
            QVERIFY(view != nullptr);
            QTRY_VERIFY_WITH_TIMEOUT(view->url() == BrowserFileUrl(browserFile), 30000);
            QString page;
            QTRY_VERIFY_WITH_TIMEOUT((page = PageHtml(view)).count(kLink) == 3, 30000);
            QVERIFY(page.contains("https://duckduckgo.com/?q=Dune+Frank+Herbert"));
            QCOMPARE(form.MainPageControl->currentWidget(), form.TabSheetOutputView);
            // The user's next look at the results still finds them.
            form.ShowMainPage(form.TabSheetResultGrid, true);
            QCOMPARE(form.NextGrid_Results->topLevelItemCount(), 3);
            QVERIFY2(modals.Seen.isEmpty(), qPrintable(modals.Seen.join("\n")));
        }
        OverrideProgramFolderForTesting("");
    }

    // A second start is handed over while a first use starts: the new project's status
    // text, which comes after the notice, does not hide it; both stay, the notice last.
    void aSecondStartDuringTheFirstUseStaysAnnounced()
    {
        TempFolder home;
        TempFolder program;
        QVERIFY(FillProgramFolder(Q(program.path())));
        ScopedEnvironment environment;
        environment.useFreshHome(home.path());
        OverrideProgramFolderForTesting(program.path());
        const auto restoreProgramFolder = qScopeGuard([] { OverrideProgramFolderForTesting(""); });
        TModalRecorder modals;
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        TOneInstance guard(QStringLiteral("MvTest-firstuse-%1").arg(QCoreApplication::applicationPid()));
        form.AttachOneInstance(&guard);
        form.StartUpBeforeWindow();
        emit guard.OnInstanceStarted({QStringLiteral("ignored")});
        form.StartUp();
        QVERIFY2(form.ScriptGridToText(1).startsWith("id=searchlinks#&#"), "the first use did not run");
        QCOMPARE(form.StatusPanelText->text(),
                 QStringLiteral("New Project file from template NewProjectTemplate.mvqproject | "
                                "You have attempted to start a second instance; activating first."));
        QVERIFY2(modals.Seen.isEmpty(), qPrintable(modals.Seen.join("\n")));
    }

    // Why the preview is off, said while the first use starts (the web engine refuses
    // root with its sandbox on), stays in the status bar after the new project's news.
    void theReasonThePreviewIsOffOutlivesTheFirstUsesNews()
    {
        TempFolder home;
        TempFolder program;
        QVERIFY(FillProgramFolder(Q(program.path())));
        ScopedEnvironment environment;
        environment.useFreshHome(home.path());
        OverrideProgramFolderForTesting(program.path());
        const auto restoreProgramFolder = qScopeGuard([] { OverrideProgramFolderForTesting(""); });
        TModalRecorder modals;
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        form.StartUpBeforeWindow();
        form.ShowPreviewUnavailable(QStringLiteral("its web engine does not run as root while its sandbox is on."));
        form.StartUp();
        QVERIFY2(form.ScriptGridToText(1).startsWith("id=searchlinks#&#"), "the first use did not run");
        QCOMPARE(form.StatusPanelText->text(),
                 QStringLiteral("New Project file from template NewProjectTemplate.mvqproject | ERROR: The web preview "
                                "is not available: its web engine does not run as root while its sandbox is on."));
        QVERIFY2(modals.Seen.isEmpty(), qPrintable(modals.Seen.join("\n")));
    }

    // A first use ends on "1. Text Input", the template's page, once the interpreter
    // has started: the window shows that page from its first frame, the input pane
    // takes what is typed meanwhile, and the template keeps it in place of its samples.
    void aFirstUseOpensOnTheInputPageAndKeepsWhatIsTypedMeanwhile()
    {
        TempFolder home;
        TempFolder program;
        QVERIFY(FillProgramFolder(Q(program.path())));
        ScopedEnvironment environment;
        environment.useFreshHome(home.path());
        OverrideProgramFolderForTesting(program.path());
        const auto restoreProgramFolder = qScopeGuard([] { OverrideProgramFolderForTesting(""); });
        TModalRecorder modals;
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        form.StartUpBeforeWindow();
        QCOMPARE(form.MainPageControl->currentWidget(), form.TabSheetInput);
        QCOMPARE(form.MainTreeTreeView->currentItem()->text(0), QStringLiteral("1. Text Input"));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.AdvMemoInput));
        TypeLine(QApplication::focusWidget(), QStringLiteral("Dune | Dune Frank Herbert"));
        form.StartUp();
        QVERIFY2(form.ScriptGridToText(1).startsWith("id=searchlinks#&#"), "the first use did not run");
        QCOMPARE(form.MainPageControl->currentWidget(), form.TabSheetInput);
        QCOMPARE(form.AdvMemoInput->toPlainText(), QStringLiteral("Dune | Dune Frank Herbert\n"));
        QVERIFY2(modals.Seen.isEmpty(), qPrintable(modals.Seen.join("\n")));
    }

    // Without the template the first use ends on the page it would have ended on
    // before: the one the settings give, "9. Output Preview" for a fresh start.
    void aFirstUseWithoutTheTemplateEndsOnTheSettingsPage()
    {
        TempFolder home;
        TempFolder program;
        QVERIFY(FillProgramFolder(Q(program.path())));
        ScopedEnvironment environment;
        environment.useFreshHome(home.path());
        OverrideProgramFolderForTesting(program.path());
        const auto restoreProgramFolder = qScopeGuard([] { OverrideProgramFolderForTesting(""); });
        TModalRecorder modals;
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        QWidget* settingsPage = form.MainPageControl->currentWidget();
        QCOMPARE(settingsPage, form.TabSheetOutputView);
        form.StartUpBeforeWindow();
        QCOMPARE(form.MainPageControl->currentWidget(), form.TabSheetInput);
        // Gone after the start looked for it.
        QVERIFY(QFile::remove(form.NewProjectTemplateFile()));
        form.StartUp();
        QCOMPARE(form.MainPageControl->currentWidget(), settingsPage);
        QCOMPARE(form.StatusPanelText->text(), QStringLiteral("New Project file."));
        QVERIFY2(modals.Seen.isEmpty(), qPrintable(modals.Seen.join("\n")));
    }

    void aStartNeverClearsTheWorkOfTheCompanionFiles_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("firstUse");
        QTest::newRow("settings file cut short") << QStringLiteral("cut short") << false;
        QTest::newRow("settings file unreadable") << QStringLiteral("unreadable") << false;
        QTest::newRow("a folder at the settings file's name") << QStringLiteral("folder") << false;
        // Only the settings file was lost: the template brings its lists, the texts stay.
        QTest::newRow("no settings file") << QStringLiteral("none") << true;
    }

    // A settings file that is there but cut short or unreadable holds no first-use
    // option; its checked default must not start a new project, which would clear the
    // input just read from its companion file, and the next save write the empty pane
    // over it. Two starts: the first must not leave a first use for the second.
    void aStartNeverClearsTheWorkOfTheCompanionFiles()
    {
        QFETCH(QString, settings);
        QFETCH(bool, firstUse);
        if (settings == QStringLiteral("unreadable") && ::geteuid() == 0)
            QSKIP("root reads a file without read permission");
        TempFolder home;
        TempFolder program;
        QVERIFY(FillProgramFolder(Q(program.path())));
        ScopedEnvironment environment;
        environment.useFreshHome(home.path());
        OverrideProgramFolderForTesting(program.path());
        const auto restoreProgramFolder = qScopeGuard([] { OverrideProgramFolderForTesting(""); });
        const QString config = Q(home.path()) + QStringLiteral("Documents/Corvandel/Morvanta/");
        QVERIFY(QDir().mkpath(config));
        // A no-break space stays one, byte for byte: an override rule matches what it did.
        const QByteArray input = "1. My own list\r\n2. Caf\xc3\xa9\xc2\xa0Noir | with search terms\r\n";
        const QByteArray overrides = "url=shop\xc2\xa0x|||score=+10\r\n";
        QVERIFY(PutFile(config + "Morvanta_inputs.txt", input));
        QVERIFY(PutFile(config + "Morvanta_scoreoverides.txt", overrides));
        // Named after the program file, here the test's.
        const QString ini = config + SettingsBaseName(QCoreApplication::applicationFilePath());
        if (settings == QStringLiteral("cut short"))
            QVERIFY(PutFile(ini, "[MainForm.rsPropSaver]\r\nacEditScoreThreshold.Text=\"0\"\r\nFormPlacem"));
        else if (settings == QStringLiteral("unreadable"))
            QVERIFY(PutFile(ini, "[OptionsForm.rsPropSaver]\r\nCheckBox_FirstUse.Checked=\"False\"\r\n") &&
                    QFile::setPermissions(ini, QFileDevice::Permissions()));
        else if (settings == QStringLiteral("folder"))
            QVERIFY(QDir().mkpath(ini));

        for (int start = 1; start <= 2; ++start) {
            TModalRecorder modals;
            TAppWindows windows;
            TMainForm& form = *windows.MainForm;
            form.StartUp();
            QCOMPARE(form.AdvMemoInput->SourceText() + "\n", QString::fromUtf8(input).replace("\r\n", "\n"));
            QCOMPARE(form.ScoreOverrideText() + "\n", QString::fromUtf8(overrides).replace("\r\n", "\n"));
            QCOMPARE(form.ScriptGridToText(1).startsWith("id=searchlinks#&#"), firstUse);
            QVERIFY(!windows.OptionsForm->CheckBox_FirstUse->isChecked());
            QVERIFY(form.close());
            QCOMPARE(FileBytes(config + "Morvanta_inputs.txt"), input);
            QCOMPARE(FileBytes(config + "Morvanta_scoreoverides.txt"), overrides);
        }
        if (settings == QStringLiteral("cut short") || settings == QStringLiteral("none"))
            QVERIFY(FileBytes(ini).contains("\r\nCheckBox_FirstUse.Checked=\"False\"\r\n"));
    }
};

QTEST_MAIN(TestFirstRun)
#include "tst_firstrun.moc"
