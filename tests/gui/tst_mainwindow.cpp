/*
 * Qt Test cases that build the whole set of windows through TAppWindows and drive the main form,
 * the options dialog and the progress dialog the way a user would, then check widget state, status
 * text, files and logs. Each slot makes its own TAppWindows, so no window state carries from one
 * test to the next. Process-wide state does carry over: the environment, the program-folder
 * override, the current directory and the clipboard. Tests that change the first three put them
 * back through ScopedEnvironment, qScopeGuard or OverrideProgramFolderForTesting(""). Where the
 * code under test blocks in its own event loop (a modal dialog, a Run's wait, a running script), a
 * timer set up beforehand does the user's part from inside that loop.
 */
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <unistd.h>

#include "AdvMemo.h"
#include "AppWindows.h"
#include "KvReadLimits.h"
#include "MainFormUnit.h"
#include "PageHelpLabel.h"
#include "MemoFindDialogs.h"
#include "MessageBoxes.h"
#include "OneInstance.h"
#include "OperationsLogView.h"
#include "Kvutils_win_mini.h"
#include "OptionsFormUnit.h"
#include "ProgressFormUnit.h"
#include "SavedProperties.h"
#include "ScriptFormUnit.h"
#include "ScopedEnvironment.h"
#include "ScriptTestHosts.h"
#include "TTovAppRunner.h"
#include "PythonLiteral.h"
#include "TempFolder.h"

namespace {

// Without Qt::MatchRecursive, findItems looks at top-level items only, which is where every step
// node lives. Returns null when no node has exactly this text.
QTreeWidgetItem* NodeByText(QTreeWidget* tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// Encodes the five action buttons as one string in fixed order P, R, T, G, C, with '-' for each
// hidden one. For example, "PRT--" means parse, run and test are shown and generate and copy are
// hidden. isVisibleTo asks relative to the form, so the answer holds even while the form itself is
// not shown.
QString VisibleButtons(const TMainForm& form)
{
    QString shown;
    shown += form.ButtonParseInput->isVisibleTo(const_cast<TMainForm*>(&form)) ? "P" : "-";
    shown += form.ButtonDoAll->isVisibleTo(const_cast<TMainForm*>(&form)) ? "R" : "-";
    shown += form.ButtonTestOutput->isVisibleTo(const_cast<TMainForm*>(&form)) ? "T" : "-";
    shown += form.ButtonGenerateOutput->isVisibleTo(const_cast<TMainForm*>(&form)) ? "G" : "-";
    shown += form.ButtonCopyToClipboard->isVisibleTo(const_cast<TMainForm*>(&form)) ? "C" : "-";
    return shown;
}

} // namespace

// Each private slot is one test case. QTEST_MAIN runs them in declaration order, and
// abortAndCloseStopARunningScript runs once per row of its _data slot.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void theStepTreeNamesTheTenPagesInOrder()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        const QStringList expected{
            QStringLiteral("Introduction"),         QStringLiteral("1. Text Input"),
            QStringLiteral("2. Manipulate Input"),  QStringLiteral("3. Parsed Input Lines"),
            QStringLiteral("4. Search Configuration"), QStringLiteral("5. Score Overides"),
            QStringLiteral("6. Post Process"),      QStringLiteral("7. Result Grid"),
            QStringLiteral("8. Output Configuration"), QStringLiteral("9. Output Preview")};
        QStringList nodes;
        for (int i = 0; i < form.MainTreeTreeView->topLevelItemCount(); ++i)
            nodes << form.MainTreeTreeView->topLevelItem(i)->text(0);
        // The tree lists the ten visible steps in this exact order, captions included as they
        // stand.
        QCOMPARE(nodes, expected);
        // Two hidden pages lead, the ten visible ones follow in tree order.
        QCOMPARE(form.MainPageControl->count(), 12);
        QCOMPARE(form.MainPageControl->tabText(0), QStringLiteral("Internal"));
        QCOMPARE(form.MainPageControl->tabText(1), QStringLiteral("Blank Parent Page"));
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(form.MainPageControl->tabText(i + 2), expected.at(i));
        // A new window opens on the output preview page, and the tree's current node agrees with
        // it.
        QCOMPARE(form.MainPageControl->currentWidget(), form.TabSheetOutputView);
        QCOMPARE(form.MainTreeTreeView->currentItem()->text(0), QStringLiteral("9. Output Preview"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Morvanta"));

        // Each name is looked up by object name and used as its own failure message, so a missing
        // widget is named in the report. The popup menu counts as well, because a QMenu is a
        // QWidget.
        for (const char* name :
             {"StatusBarPro", "MainTreeTreeView", "MainPageControl", "PanelHelp_Input", "PanelHelp_OutputPreview",
              "AdvMemoInput", "AdvMemo_ScoreOverides", "AdvMemoOutputPlaintext", "AdvMemo_OutputHtmlSource",
              "NextGrid_Scripting_Preparse", "NextGrid_Scripting_Search", "NextGrid_Scripting_Postprocess",
              "NextGrid_Scripting_Output", "NextGrid_ParsedInput", "NextGrid_Results", "acEditScoreThreshold",
              "PageControlOutput", "ButtonParseInput", "ButtonGenerateOutput",
              "ButtonCopyToClipboard", "ButtonTestOutput", "ButtonDoAll", "PopupMenu_TextInput"})
            QVERIFY2(form.findChild<QWidget*>(QString::fromLatin1(name)) != nullptr, name);
        // The search-script grid has five columns. The fifth exists but stays hidden.
        QCOMPARE(form.NextGrid_Scripting_Search->columnCount(), 5);
        QCOMPARE(form.NextGrid_Scripting_Search->headerItem()->text(1), QStringLiteral("Description"));
        QVERIFY(form.NextGrid_Scripting_Search->isColumnHidden(4));
        // The score threshold field starts at zero.
        QCOMPARE(form.acEditScoreThreshold->text(), QStringLiteral("0"));

        // The runner that starts scripts: output redirected, no window, 50 ms polls,
        // its child ended when the program ends.
        QVERIFY(form.TovAppRunner->RedirectStdio());
        QCOMPARE(form.TovAppRunner->WindowShowState(), ShowWindow_Hidden);
        QCOMPARE(form.TovAppRunner->SleepTime(), 50);
        QVERIFY(form.TovAppRunner->KillThreadOnExit());
    }

    // Runs the full start-up against a fresh home folder and a temporary program folder, then
    // checks the folders it derives, the files it copies, the tools it reads and the operations
    // log it writes from start to end.
    void startUpPreparesTheConfigurationFolderLogAndTools()
    {
        // Saved first, because StartUp makes the program folder current and the directory has to
        // be put back afterwards.
        const QString workingFolder = QDir::currentPath();
        TempFolder home;
        TempFolder program;
        // The tool file's text holds two @id entries, and the tool count checked further down
        // expects two tools from this one file.
        program.write("Tools/scripts/one.tool", "@id=one\n@label=One\n@\n@id=two\n");
        // A template project in the program folder. Start-up is expected to copy it into the
        // configuration folder.
        program.write("ProjectData/Template/new.mvqproject", "template");
        // The default interpreter mode starts the embedded interpreter at start-up,
        // which needs the program's embedder module.
        const QString builtProgram = qEnvironmentVariable("MV_PROGRAM_DIR");
        // MV_PROGRAM_DIR must name the built program's folder. QFile::copy fails, and with it the
        // test, if the source is missing or the target already exists.
        QVERIFY(QFile::copy(builtProgram + QStringLiteral("/Tools/scripts/mvqembedder.py"),
                            QString::fromStdString(program.file("Tools/scripts/mvqembedder.py"))));
        // Restores the environment when the test leaves. useFreshHome points the home folder at
        // the temporary one, so the configuration folder is created under it.
        ScopedEnvironment environment;
        environment.useFreshHome(home.path());
        // From here on, start-up treats the temporary folder as the program folder. The override
        // is cleared again after the inner scope.
        OverrideProgramFolderForTesting(program.path());
        {
            TAppWindows windows;
            TMainForm& form = *windows.MainForm;
            // A socket path longer than the system takes: the guard cannot listen.
            TOneInstance deaf(QStringLiteral("MvTest-deaf-%1-").arg(QCoreApplication::applicationPid()) +
                              QString(120, QLatin1Char('x')));
            // Claim succeeds even though listening failed. The failure is reported only through
            // ListenError.
            QVERIFY(deaf.Claim());
            QVERIFY(!deaf.ListenError().isEmpty());
            form.AttachOneInstance(&deaf);
            form.StartUp();
            // The repeated call must not start anything twice. The log check at the end expects
            // exactly one start banner.
            form.StartUp();  // once only
            QVERIFY2(form.StatusPanelText->text().startsWith(
                         QStringLiteral("Other copies of Morvanta cannot reach this one: ")),
                     qPrintable(form.StatusPanelText->text()));
            // The configuration folder path ends in a separator, so the other paths are built by
            // plain concatenation, for example CacheFolder = config + "Temp/Cache". The program
            // path is used the same way for ScriptsFolder.
            const QString config = QString::fromStdString(home.file("Documents/Corvandel/Morvanta/"));
            QCOMPARE(form.ConfigFolder, config);
            QCOMPARE(form.ProgramFolder, QString::fromStdString(program.path()));
            QVERIFY(!form.PortableFlag);
            QCOMPARE(form.CacheFolder, config + QStringLiteral("Temp/Cache"));
            QCOMPARE(form.ScriptsFolder, QString::fromStdString(program.path()) + QStringLiteral("Tools/scripts"));
            QVERIFY(QFile::exists(config + QStringLiteral("ProjectData/Template/new.mvqproject")));
            QVERIFY(QDir(config + QStringLiteral("Backups")).exists());
            QVERIFY(QDir(form.CacheFolder).exists());
            QCOMPARE(form.ToolManager.ToolList.size(), size_t(2));
            // The options dialog is handed the same cache folder that start-up derived.
            QCOMPARE(windows.OptionsForm->CacheFolder(), form.CacheFolder);

            // LogMessage writes to the operations log file and also echoes into the options
            // dialog's log view. The echo opens with the start banner and its version string.
            form.LogMessage(QStringLiteral("a line of my own"));
            const QString echoed = windows.OptionsForm->RichEditLog->toPlainText();
            QVERIFY(echoed.startsWith(QStringLiteral("::: [ Starting Morvanta v.1.11.01 on ")));
            QVERIFY(echoed.endsWith(QStringLiteral("a line of my own")));
        }
        OverrideProgramFolderForTesting("");
        // The start made the program folder current, and it goes with this test.
        QDir::setCurrent(workingFolder);
        // Read only after the windows are gone, so the file holds both the start and the end
        // banners.
        const std::string log = home.read("Documents/Corvandel/Morvanta/OperationsLog.txt");
        const QString text = QString::fromStdString(log);
        QCOMPARE(text.count(QStringLiteral("::: [ Starting ")), 1);
        // The log uses CRLF line ends and leaves a blank line between the last message and the end
        // banner.
        QVERIFY(text.contains(QStringLiteral("\r\na line of my own\r\n\r\n::: [ Program ends on ")));
    }

    // A tool file too large to be one is left out, and the operations log says which
    // file it was and how large; the other tools are read.
    void oversizedToolFilesAreNamedInTheOperationsLog()
    {
        TempFolder folder;
        folder.write("Tools/good.tool", "@id=good\n@label=Good\n");
        const std::string huge = folder.write("Tools/huge.tool", "@id=huge\n");
        // truncate grows the file to one byte past the limit and returns 0 on success. The
        // expected log text says 4194305 bytes, which equals MaxToolFileBytes + 1 only when the
        // limit is 4194304, so that text is tied to the limit's value.
        QCOMPARE(::truncate(huge.c_str(), MaxToolFileBytes + 1), 0);
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        QVERIFY(form.OperationsLog.Open(folder.file("OperationsLog.txt"), true));
        // Sets the tools folder directly and scans it, without running start-up.
        form.ToolsFolder = QString::fromStdString(folder.file("Tools"));
        form.ScanToolFiles();
        // Only good.tool is read. The oversized file is skipped and does not stop the scan.
        QCOMPARE(form.ToolManager.ToolList.size(), size_t(1));
        const std::string log = folder.read("OperationsLog.txt");
        QVERIFY2(log.find("ERROR: The tool file " + huge + " was not read: it holds 4194305 bytes") !=
                     std::string::npos,
                 log.c_str());
    }

    // The embedded interpreter starts on a thread of its own: the start-up returns to the
    // event loop at once, the tool scan and the first-use project follow the start's
    // end, and a Run meanwhile waits in the progress dialog, whose Abort gives up the wait.
    void theInterpreterStartsWhileTheWindowAnswers()
    {
        // Saved for the scope guard below, which puts the current directory back once start-up has
        // changed it.
        const QString workingFolder = QDir::currentPath();
        TempFolder home;
        TempFolder program;
        program.write("Tools/scripts/one.tool", "@id=one\n@label=One\n@\n");
        // The shipped embedder module is read so that its text can follow the waiting loop written
        // below.
        QFile shipped(qEnvironmentVariable("MV_PROGRAM_DIR") + QStringLiteral("/Tools/scripts/mvqembedder.py"));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        // The module's import waits until the test lets it go.
        program.write("Tools/scripts/mvqembedder.py",
                      "import os as _os, time as _time\n"
                      "_until = _time.monotonic() + 120\n"
                      "while not _os.path.exists(" + PythonLiteral(program.file("release")) +
                          ") and _time.monotonic() < _until:\n"
                          "    _time.sleep(0.02)\n" +
                          shipped.readAll().toStdString());
        ScopedEnvironment environment;
        environment.useFreshHome(home.path());
        OverrideProgramFolderForTesting(program.path());
        // Clears the program-folder override and restores the directory even when a failed check
        // returns from the test early.
        const auto restore = qScopeGuard([&workingFolder] {
            OverrideProgramFolderForTesting("");
            QDir::setCurrent(workingFolder);
        });
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        // Start-up in two halves. Once both have returned, the interpreter start is still pending
        // and no tools have been scanned, which the next two checks confirm.
        form.StartUpBeforeWindow();
        form.StartUpAfterWindow();
        QVERIFY(form.EmbeddedPython().StartPending());
        QCOMPARE(form.ToolManager.ToolList.size(), size_t(0));

        // The Run's wait runs its own event loop: what the user does meanwhile comes
        // from a timer. Should the dialog never show, the start is let go after a while.
        QString header;
        // Measures how long the simulated user has waited, for the fallback that releases the
        // start after 60 s.
        QElapsedTimer waited;
        waited.start();
        QTimer user;
        user.setInterval(20);
        // Fires inside the nested event loop of the Run's wait. Once the progress dialog is
        // visible and a Run is under way, it records the header and presses Abort. Otherwise,
        // after 60 s it writes the release file so that the click below cannot block forever.
        connect(&user, &QTimer::timeout, &form, [&] {
            if (windows.ProgressForm->isVisible() && form.RunInProgress()) {
                user.stop();
                header = windows.ProgressForm->LabelProgressHeader->text();
                windows.ProgressForm->ButtonAbortClick();
            } else if (waited.elapsed() > 60000) {
                program.write("release", "");
            }
        });
        user.start();
        form.ButtonDoAll->click();  // returns once the Run has given up its wait
        user.stop();
        QVERIFY2(header.contains(QStringLiteral("Waiting for the embedded Python interpreter")), qPrintable(header));
        QVERIFY(!form.RunInProgress());
        // Abort gave up only the Run's wait. The interpreter start itself continues in the
        // background.
        QVERIFY(form.EmbeddedPython().StartPending());  // the start goes on

        program.write("release", "");
        // With the release file in place the import finishes. The check polls for up to 60 s while
        // events are processed.
        QTRY_VERIFY_WITH_TIMEOUT(!form.EmbeddedPython().StartPending(), 60000);
        QVERIFY(form.EmbeddedPython().IsEnabled());
        // The tool scan ran after the start ended and found the single tool written above.
        QCOMPARE(form.ToolManager.ToolList.size(), size_t(1));
        // The first-use step has run by now, and it leaves the options' first-use box cleared.
        QVERIFY(!windows.OptionsForm->CheckBox_FirstUse->isChecked());
        // Both windows are closed before TAppWindows is destroyed.
        windows.ProgressForm->close();
        form.close();
    }

    void choosingTreeNodesShowsPagesAndButtons()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        struct Step {
            const char* node;
            const char* buttons;
        };
        // Expected button strings per node, in VisibleButtons' P R T G C order. For example,
        // "-RTG-" on the Score Overides page shows run, test and generate and hides parse and
        // copy.
        const Step steps[] = {
            {"Introduction", "-----"},        {"1. Text Input", "PRT--"}, {"4. Search Configuration", "-RT--"},
            {"5. Score Overides", "-RTG-"},  {"9. Output Preview", "-RTG-"},
        };
        for (const Step& step : steps) {
            form.MainTreeTreeView->setCurrentItem(NodeByText(form.MainTreeTreeView, QString::fromLatin1(step.node)));
            QCOMPARE(form.ActivePageCaption(), QString::fromLatin1(step.node));
            QCOMPARE(VisibleButtons(form), QString::fromLatin1(step.buttons));
        }

        // Copy is shown only on the HTML source tab. Switching to the web browser tab hides it
        // again.
        form.ShowOutputPage(form.TabSheet_OutputSourceHtml);
        QCOMPARE(VisibleButtons(form), QStringLiteral("-RTGC"));
        form.PageControlOutput->setCurrentWidget(form.TabSheet_OutputWebBrowser);
        QCOMPARE(VisibleButtons(form), QStringLiteral("-RTG-"));

        // Mode 0 keeps the embedded interpreter from starting. With the test button turned off and
        // the options applied, T drops out of every button string.
        windows.OptionsForm->ComboBoxWhichPythonMode->setCurrentIndex(0);  // no embedded interpreter here
        windows.OptionsForm->CheckBoxShowTestButton->setChecked(false);
        form.ApplyOptions();
        form.ShowMainPage(form.TabSheetInput, false);
        // Showing a page by code moves the tree's current node to match it.
        QCOMPARE(form.MainTreeTreeView->currentItem()->text(0), QStringLiteral("1. Text Input"));
        QCOMPARE(VisibleButtons(form), QStringLiteral("PR---"));
    }

    // A page's help panel takes its text when the page is first shown; the text is
    // the same either way.
    void helpPanelsShowTheirTextWhenTheirPageShows()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        // Only the input page has been shown, so the search page's help label has not been filled
        // yet.
        form.ShowMainPage(form.TabSheetInput, false);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* searchHelp = static_cast<TPageHelpLabel*>(form.PanelHelp_Search);
        const QString help = searchHelp->HelpText();
        QVERIFY(!help.isEmpty());
        // HelpText already holds the search help while the label itself stays empty, because the
        // page has not been shown.
        QVERIFY(searchHelp->text().isEmpty());
        QVERIFY(!static_cast<TPageHelpLabel*>(form.PanelHelp_Input)->text().isEmpty());

        form.ShowMainPage(form.TabSheetSearchConfig, false);
        // Polls for up to 30 s, because the text may arrive through a later event rather than
        // during ShowMainPage itself.
        QTRY_COMPARE_WITH_TIMEOUT(searchHelp->text(), help, 30000);
        QCOMPARE(searchHelp->HelpText(), help);
        QCOMPARE(searchHelp->textFormat(), Qt::RichText);
        QVERIFY(searchHelp->wordWrap());
    }

    void optionsReachTheMainWindowOnlyThroughApply()
    {
        TempFolder config;
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        TOptionsForm& options = *windows.OptionsForm;
        // Mode 0 keeps the embedded interpreter from starting in this test.
        options.ComboBoxWhichPythonMode->setCurrentIndex(0);  // no embedded interpreter here
        // An ini file in an empty temporary folder, so LoadSettings reads defaults and not the
        // user's own settings.
        form.ConfigFolder = QString::fromStdString(config.path());
        form.IniFileName = form.ConfigFolder + QStringLiteral("morvanta.ini");
        form.LoadSettings();
        form.ShowMainPage(form.TabSheetInput, false);
        QVERIFY(form.PanelHelp_Input->isVisibleTo(&form));
        QCOMPARE(VisibleButtons(form), QStringLiteral("PRT--"));

        // ShowOptions below blocks in the dialog's event loop. This zero-delay callback runs
        // inside that loop, changes the boxes, checks the window before and after Apply, and ends
        // the dialog with Cancel.
        QTimer::singleShot(0, &options, [&] {
            options.CheckBoxShowMainTabHelpPanels->setChecked(false);
            options.CheckBoxShowTestButton->setChecked(false);
            options.CheckBoxWordwrapOutputSource->setChecked(true);
            options.CheckBoxWordwrapOutputHtml->setChecked(false);
            // Nothing changes before Apply.
            QVERIFY(form.PanelHelp_Input->isVisibleTo(&form));
            QCOMPARE(VisibleButtons(form), QStringLiteral("PRT--"));
            QTest::mouseClick(options.ButtonApply, Qt::LeftButton);
            QVERIFY(!form.PanelHelp_Input->isVisibleTo(&form));
            QVERIFY(!form.PanelHelp_OutputPreview->isVisibleTo(&form));
            QCOMPARE(VisibleButtons(form), QStringLiteral("PR---"));
            QCOMPARE(form.AdvMemoOutputPlaintext->lineWrapMode(), QPlainTextEdit::WidgetWidth);
            QCOMPARE(form.AdvMemo_OutputHtmlSource->lineWrapMode(), QPlainTextEdit::NoWrap);
            // Cancel closes the dialog, so ShowOptions returns and the checks after it run.
            QTest::mouseClick(options.ButtonCancel, Qt::LeftButton);
        });
        form.ShowOptions();
        // Cancel brings back the options of opening, and with them the window's state.
        QVERIFY(form.PanelHelp_Input->isVisibleTo(&form));
        QCOMPARE(VisibleButtons(form), QStringLiteral("PRT--"));
        // The opening options had the plain-text output unwrapped and the HTML source wrapped, and
        // Cancel brings both back.
        QCOMPARE(form.AdvMemoOutputPlaintext->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(form.AdvMemo_OutputHtmlSource->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    }

    void statusPanelsTitleAndModifiedFlag()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        form.SetStatus(QStringLiteral("working"));
        form.MarkModified();  // no project file: nothing to mark
        QVERIFY(!form.ModifiedFlag);
        QCOMPARE(form.StatusPanelText->text(), QStringLiteral("working"));

        // The title shows the file name up to its first dot: "my.list.mvqproject" gives "my".
        form.SetProjectFile(QStringLiteral("/tmp/my.list.mvqproject"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Morvanta - my"));
        // Editing the input, now that a project file is set, marks the project modified and clears
        // the status text.
        form.AdvMemoInput->setPlainText(QStringLiteral("an item"));
        QVERIFY(form.ModifiedFlag);
        QCOMPARE(form.StatusPanelModified->text(), QStringLiteral("Modified"));
        QVERIFY(form.StatusPanelText->text().isEmpty());

        form.SetStatus(QStringLiteral("saved"));
        // Clearing the modified flag empties the modified panel and leaves the status text as it
        // was.
        form.SetModified(false);
        QVERIFY(form.StatusPanelModified->text().isEmpty());
        QCOMPARE(form.StatusPanelText->text(), QStringLiteral("saved"));

        // A text of a megabyte (a hovered address, a script's message) neither widens
        // the window nor grows the status bar.
        form.show();
        const int barHeight = form.StatusBarPro->sizeHint().height();
        // One million characters plus a second line. sendPostedEvents lets the pending layout
        // requests run before the sizes are measured.
        form.SetStatus(QString(1000000, QLatin1Char('x')) + QStringLiteral("\nsecond line"));
        QCoreApplication::sendPostedEvents();
        QVERIFY(form.StatusBarPro->minimumSizeHint().width() <= form.width());
        QCOMPARE(form.StatusBarPro->sizeHint().height(), barHeight);
    }

    void inputPopupMenuEnabling()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        QApplication::clipboard()->clear();
        // The popup's handler works out each item's enabled state when it is called, so it is
        // called again before each round of checks.
        form.PopupMenu_TextInputPopup();
        // With an empty memo and an empty clipboard, every editing item is off. Find, replace and
        // select-all stay on.
        for (QAction* item : {form.ItemInput_Undo, form.ItemInput_Redo, form.ItemInput_Copy, form.ItemInput_Cut,
                              form.ItemInput_Delete, form.ItemInput_Paste})
            QVERIFY2(!item->isEnabled(), qPrintable(item->objectName()));
        for (QAction* item : {form.ItemInput_Find, form.ItemInput_Replace, form.ItemInput_SelectAll})
            QVERIFY2(item->isEnabled(), qPrintable(item->objectName()));

        // Typing gives undo, the selection gives copy, cut and delete, and the clipboard text
        // gives paste. Nothing has been undone yet, so redo stays off.
        QTest::keyClicks(form.AdvMemoInput, QStringLiteral("abc"));
        form.AdvMemoInput->selectAll();
        QApplication::clipboard()->setText(QStringLiteral("x"));
        form.PopupMenu_TextInputPopup();
        for (QAction* item : {form.ItemInput_Undo, form.ItemInput_Copy, form.ItemInput_Cut, form.ItemInput_Delete,
                              form.ItemInput_Paste})
            QVERIFY2(item->isEnabled(), qPrintable(item->objectName()));
        QVERIFY(!form.ItemInput_Redo->isEnabled());

        // Delete removes the selected text, and undo brings it back. After that, re-evaluating the
        // menu turns redo on.
        form.ItemInput_Delete->trigger();
        QVERIFY(form.AdvMemoInput->toPlainText().isEmpty());
        form.ItemInput_Undo->trigger();
        QCOMPARE(form.AdvMemoInput->toPlainText(), QStringLiteral("abc"));
        form.PopupMenu_TextInputPopup();
        QVERIFY(form.ItemInput_Redo->isEnabled());

        // Separators appear as empty strings, so the captions and their grouping are checked in a
        // single comparison.
        const QStringList captions{QStringLiteral("Undo"), QStringLiteral("Redo"), QString(), QStringLiteral("Copy"),
                                   QStringLiteral("Cut"), QStringLiteral("Paste"), QStringLiteral("Delete"), QString(),
                                   QStringLiteral("Find"), QStringLiteral("Replace"), QString(),
                                   QStringLiteral("Select All")};
        QStringList actual;
        for (QAction* action : form.PopupMenu_TextInput->actions())
            actual << (action->isSeparator() ? QString() : action->text());
        QCOMPARE(actual, captions);
        QCOMPARE(form.ItemInput_Find->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    }

    void copyToClipboardTakesTheActiveSourceTabWithCrLf()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        // Both lines of the plain-text output end in whitespace. The copy strips it and turns each
        // LF into CRLF: "one  \ntwo\t\n" gives "one\r\ntwo\r\n".
        form.AdvMemoOutputPlaintext->setPlainText(QStringLiteral("one  \ntwo\t\n"));
        form.AdvMemo_OutputHtmlSource->setPlainText(QStringLiteral("<p>a</p>\n<p>b</p>"));
        QApplication::clipboard()->setText(QStringLiteral("untouched"));

        form.ShowOutputPage(form.TabSheet_OutputWebBrowser);
        // The copy button is hidden on the web browser tab, so the handler is called directly. It
        // leaves the clipboard untouched.
        form.ButtonCopyToClipboardClick();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("untouched"));

        form.ShowOutputPage(form.TabSheet_OutputPlaintext);
        form.ButtonCopyToClipboard->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("one\r\ntwo\r\n"));

        form.ShowOutputPage(form.TabSheet_OutputSourceHtml);
        form.ButtonCopyToClipboard->click();
        // The HTML source lacks a final line end, and the copy adds one as CRLF.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("<p>a</p>\r\n<p>b</p>\r\n"));
    }

    void ctrlASelectsOnlyThatPane()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        form.AdvMemoInput->setPlainText(QStringLiteral("input"));
        form.AdvMemo_ScoreOverides->setPlainText(QStringLiteral("url=x|||score=+1\nurl=y|||score=-5"));
        QTest::keyClick(form.AdvMemo_ScoreOverides, Qt::Key_A, Qt::ControlModifier);
        // QTextCursor::selectedText separates lines with U+2029 rather than '\n', hence the
        // paragraph separator here.
        QCOMPARE(form.AdvMemo_ScoreOverides->textCursor().selectedText(),
                 QStringLiteral("url=x|||score=+1") + QChar(QChar::ParagraphSeparator) + QStringLiteral("url=y|||score=-5"));
        // Ctrl+A in one pane leaves the input pane without a selection.
        QVERIFY(!form.AdvMemoInput->textCursor().hasSelection());
    }

    void abortAndCloseStopARunningScript_data()
    {
        // Each row pairs the way the run is stopped (closing the window, or Abort) with the
        // embeddable flag passed to RunScript.
        QTest::addColumn<bool>("closeWindow");
        QTest::addColumn<bool>("embeddable");
        QTest::newRow("abort, child") << false << false;
        QTest::newRow("abort, embeddable") << false << true;
        QTest::newRow("close, child") << true << false;
        QTest::newRow("close, embeddable") << true << true;
    }
    void abortAndCloseStopARunningScript()
    {
        QFETCH(bool, closeWindow);
        QFETCH(bool, embeddable);
        TempFolder temp;
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        // Scripts run from the shipped scripts folder, and temporary files go to a folder that is
        // removed after the test.
        form.TempFolder = QString::fromStdString(temp.path());
        form.ScriptsFolder = QString::fromStdString(ShippedScriptsFolder());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Opens the progress dialog, so its Abort button can be pressed while the script runs.
        form.BeginPhase(QStringLiteral("Searching"), true, QString());

        // Started just before RunScript. Its timeout fires 400 ms later from inside RunScript's
        // wait and either closes the window or presses Abort.
        QTimer stop;
        stop.setSingleShot(true);
        connect(&stop, &QTimer::timeout, [&] {
            if (closeWindow)
                form.close();
            else
                windows.ProgressForm->ButtonAbort->click();
        });
        QElapsedTimer clock;
        clock.start();
        stop.start(400);
        QString output;
        // Blocks until the run ends. The script never exits by itself, so the call returns only
        // because it was stopped, and the returned error text must not be empty.
        const QString error = form.RunScript(TestDataDir() + "scripts/hang_forever.py", "Hang", "", QString(), output,
                                             embeddable, "");
        QVERIFY(!error.isEmpty());
        // The script never ends by itself: the stop grace ends the run (about two
        // seconds; the limit leaves room for a loaded machine).
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        // Closing the window hides it. Abort leaves it shown.
        QCOMPARE(form.isVisible(), !closeWindow);
    }

    void aStandalonePhaseHoldsTheWindowsUntilOk()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // Starts the clock that ShowElapsed reads further down.
        form.MarkRunStart();
        // While the phase runs, the main window is disabled and the progress dialog stays enabled,
        // so that the dialog alone can take input.
        form.BeginPhase(QStringLiteral("Parsing input"), true, QString());
        QVERIFY(windows.ProgressForm->isVisible());
        QVERIFY(!form.isEnabled());
        QVERIFY(windows.ProgressForm->isEnabled());
        QCOMPARE(form.StatusPanelText->text(), QStringLiteral("Please wait while scripts run: Parsing input.."));
        QCOMPARE(windows.ProgressForm->LabelProgressHeader->text(), QStringLiteral("Begins: Parsing input.."));

        // Abort in the dialog reaches the main window's flag; the phase's end clears it.
        windows.ProgressForm->ButtonAbort->click();
        QVERIFY(form.AbortFlag);
        // Ending the phase as not successful reports it as aborted in the status text and shows Ok
        // in place of closing the dialog.
        form.EndPhase(false, QString(), true);
        QVERIFY(!form.AbortFlag);
        QCOMPARE(form.StatusPanelText->text(), QStringLiteral("Aborted: Parsing input"));
        QVERIFY(windows.ProgressForm->ButtonOk->isVisible());

        // A run that did not succeed is reported as "Interrupted" with its seconds to two
        // decimals.
        form.ShowElapsed(false);
        QVERIFY(windows.ProgressForm->LabelAboveProgress->text().contains(
            QRegularExpression(QStringLiteral("^Interrupted \\(\\d+\\.\\d\\d secs\\)\\.$"))));

        // A failed phase waits for Ok even with the automatic close chosen.
        windows.OptionsForm->ComboBoxAfterScriptDoneProgress->setCurrentIndex(0);
        // The test waits only if the delayed-close timer is running. Either way, the dialog must
        // still be up and the window disabled afterwards.
        QSignalSpy closeDue(form.TimerDelayedProgressClose, &QTimer::timeout);
        if (form.TimerDelayedProgressClose->isActive())
            QVERIFY(closeDue.wait(30000));
        QVERIFY(windows.ProgressForm->isVisible());
        QVERIFY(!form.isEnabled());

        // Ok closes the dialog, re-enables the window and empties the saved list of disabled
        // windows.
        windows.ProgressForm->ButtonOk->click();
        QVERIFY(!windows.ProgressForm->isVisible());
        QVERIFY(form.isEnabled());
        QVERIFY(!form.DisabledWindows.has_value());
    }

    void aSuccessfulPhaseClosesByItselfWhenChosen()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Index 0 chooses closing the dialog by itself after a successful phase.
        windows.OptionsForm->ComboBoxAfterScriptDoneProgress->setCurrentIndex(0);

        // A non-empty third argument takes the place of the default "Begins:" header.
        form.BeginPhase(QStringLiteral("Searching"), false, QStringLiteral("Header of my own"));
        QCOMPARE(windows.ProgressForm->LabelProgressHeader->text(), QStringLiteral("Header of my own"));
        // A phase begun inside another keeps the first list of disabled windows.
        form.BeginPhase(QStringLiteral("Post processing"), false, QString());
        QCOMPARE(form.DisabledWindows->size(), 1);
        // A successful end arms the delayed close. CurrentPhase keeps the name of the phase begun
        // last.
        form.EndPhase(true, QString(), false);
        QVERIFY(form.TimerDelayedProgressClose->isActive());
        QCOMPARE(form.CurrentPhase, QStringLiteral("Post processing"));
        // The dialog hides by itself once the delay has run out.
        QTRY_VERIFY_WITH_TIMEOUT(!windows.ProgressForm->isVisible(), 30000);
        QVERIFY(form.isEnabled());

        // With "Wait for user to press OK" the dialog stays and shows Ok.
        windows.OptionsForm->ComboBoxAfterScriptDoneProgress->setCurrentIndex(1);
        form.BeginPhase(QStringLiteral("Output"), false, QString());
        form.EndPhase(true, QStringLiteral("Output"), false);
        // Called directly, as if the delay had run out. In wait mode the dialog stays, Ok is shown
        // and no timer is left running.
        form.ProgressCloseDue();
        QVERIFY(windows.ProgressForm->isVisible());
        QVERIFY(windows.ProgressForm->ButtonOk->isVisible());
        QVERIFY(!form.TimerDelayedProgressClose->isActive());
        form.CloseProgress();
        QVERIFY(!windows.ProgressForm->isVisible());
        QVERIFY(form.isEnabled());
    }

    void elapsedTimeCountsWallClockTime()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        form.MarkRunStart();
        // The wait processes events and uses almost no processor time, so only a wall clock can
        // show 0.1 s or more.
        QTest::qWait(120);
        form.ShowElapsed(true);
        const QString text = windows.ProgressForm->LabelAboveProgress->text();
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^Done \\((\\d+\\.\\d\\d) secs\\)\\.$")).match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        // Waiting uses no processor time; a processor clock would report about 0.
        QVERIFY(match.captured(1).toDouble() >= 0.1);
    }

    void closeRequestsFollowTheirTable()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The first two requests leave the window open and the session-ending flag clear. The
        // third sets the flag and still leaves the window open. Only the last one hides the
        // window.
        form.HandleCloseRequest(16, 98, 97);
        form.HandleCloseRequest(1024, 98, 98);
        QVERIFY(form.isVisible());
        QVERIFY(!form.SessionEndingFlag);
        form.HandleCloseRequest(17, 0, 0);
        QVERIFY(form.SessionEndingFlag);
        QVERIFY(form.isVisible());
        form.HandleCloseRequest(1024, 98, 99);
        QVERIFY(!form.isVisible());
    }

    // Without these words the desktop's opener, or a log that stopped writing, would
    // fail without the user ever knowing.
    void silentFailuresAreToldInTheStatusBar()
    {
        TempFolder program;
        TempFolder logFolder;
        // The program folder is empty, so the help file cannot be found. The scope guard clears
        // the override when the test leaves.
        OverrideProgramFolderForTesting(program.path());
        const auto resetProgramFolder = qScopeGuard([] { OverrideProgramFolderForTesting(""); });
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        form.HelpContentsItem->trigger();
        const QString missing = QStringLiteral("The help file ") + QString::fromStdString(program.path()) +
                                QStringLiteral("Morvanta.html was not found.");
        QCOMPARE(form.StatusPanelText->text(), missing);
        // Clearing the status first proves that the options dialog's Help button wrote the same
        // message again.
        form.SetStatus(QString());
        QTest::mouseClick(windows.OptionsForm->ButtonHelp, Qt::LeftButton);
        QCOMPARE(form.StatusPanelText->text(), missing);

        // A folder where the archive belongs makes the trim fail, which closes the log.
        const std::string log = logFolder.file("OperationsLog.txt");
        // A directory where the log's ".old" archive would go, so trimming the log cannot move the
        // old file aside.
        QVERIFY(QDir().mkpath(QString::fromStdString(log + ".old")));
        QVERIFY(form.OperationsLog.Open(log, true));
        // With a limit of 60 bytes, the first line stays below it and the second reaches it, which
        // triggers the failing trim.
        form.OperationsLog.SetMaxBytes(60);
        form.LogMessage(QStringLiteral("a first line that stays below the limit"));
        QVERIFY(form.OperationsLog.LogFile != nullptr);
        form.LogMessage(QStringLiteral("a second line that reaches the limit"));
        QVERIFY(form.OperationsLog.LogFile == nullptr);
        QCOMPARE(form.StatusPanelText->text(),
                 QStringLiteral("ERROR: The operations log ") + QString::fromStdString(log) +
                     QStringLiteral(" could not be trimmed and was closed; no more lines are written to it."));
        form.SetStatus(QStringLiteral("later"));
        // Once the log is closed, further messages neither write nor repeat the error, so the
        // status keeps "later".
        form.LogMessage(QStringLiteral("a line after the close"));
        QCOMPARE(form.StatusPanelText->text(), QStringLiteral("later"));
    }

    // The desktop's opener says why it failed on its error output only. The status
    // line tells the user, and over a dialog a message does too; the window never
    // waits for the opener.
    void failedOpensAreToldWithTheOpenersReason()
    {
        TempFolder program;
        TempFolder bin;
        TempFolder cache;
        program.write("Morvanta.html", "<p>help</p>");
        // A fake xdg-open that prints its reason on standard error and exits with status 3.
        const std::string opener =
            bin.write("xdg-open", "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
        // Owner read and execute only, which is enough for the shell to run the script.
        QVERIFY(QFile::setPermissions(QString::fromStdString(opener), QFile::ReadOwner | QFile::ExeOwner));
        ScopedEnvironment environment;
        // The fake opener's folder comes first on PATH. ScopedEnvironment puts PATH back when the
        // test ends.
        environment.set("PATH", bin.path() + ":/usr/bin:/bin");
        OverrideProgramFolderForTesting(program.path());
        const auto resetProgramFolder = qScopeGuard([] { OverrideProgramFolderForTesting(""); });
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;

        const QString help = QString::fromStdString(program.path()) + QStringLiteral("Morvanta.html");
        form.HelpContentsItem->trigger();
        // Polls for the result, because the window does not wait for the opener and the reason
        // arrives only after the opener exits.
        QTRY_COMPARE_WITH_TIMEOUT(form.StatusPanelText->text(),
                                  QStringLiteral("Could not open ") + help +
                                      QStringLiteral(": xdg-open: no method available for opening '") + help +
                                      QStringLiteral("'"),
                                  30000);

        // The options dialog hides the status line: its "Browse" is answered by a message.
        const QString cacheFolder = QString::fromStdString(cache.path());
        windows.OptionsForm->SetCacheFolder(cacheFolder);
        QStringList told;
        // Runs inside the options dialog's modal loop. It pre-answers the coming message box with
        // Ok, presses Browse, waits up to 30 s for the answered message to be collected, then
        // rejects the dialog so that RefreshAndShowModal returns.
        QTimer::singleShot(0, windows.OptionsForm, [&] {
            SetNextAnswerForTesting(QMessageBox::Ok);
            QTest::mouseClick(windows.OptionsForm->ButtonBrowseCache, Qt::LeftButton);
            (void)QTest::qWaitFor([&] { return !(told = TakeAnsweredMessagesForTesting()).isEmpty(); }, 30000);
            windows.OptionsForm->done(QDialog::Rejected);
        });
        windows.OptionsForm->RefreshAndShowModal();
        QCOMPARE(told, QStringList{QStringLiteral("Could not open ") + cacheFolder +
                                   QStringLiteral(": xdg-open: no method available for opening '") + cacheFolder +
                                   QStringLiteral("'")});

        // Without an opener at all it is told at once.
        environment.set("PATH", bin.path() + "none");
        form.HelpContentsItem->trigger();
        QCOMPARE(form.StatusPanelText->text(), QStringLiteral("Could not open ") + help +
                                                   QStringLiteral(": xdg-open could not be started: No such file or "
                                                                  "directory"));
    }

    // The main window gets a new native window when the preview's web view is first
    // made, which may happen during a run. A window manager keeps the progress dialog
    // above the native window it was shown for (the offscreen platform has no window
    // manager to show it): the dialog is shown anew for the new one, and stays in
    // front, active and where it stood.
    void theProgressDialogStaysInFrontWhenTheMainWindowIsRemade()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        TProgressForm& progress = *windows.ProgressForm;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.BeginPhase(QStringLiteral("Running"), true, QString());
        QVERIFY(QTest::qWaitForWindowExposed(&progress));
        // The progress dialog must be the active window before the main window is remade.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &progress, 30000);
        const QPoint place = progress.pos();

        // Counts the Show events that reach the progress dialog. Returning false lets every event
        // through unchanged.
        struct TShowCount : QObject {
            int shown = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                shown += event->type() == QEvent::Show ? 1 : 0;
                return false;
            }
        } shows;
        progress.installEventFilter(&shows);
        QWindow* native = form.windowHandle();
        const WId before = form.winId();
        // Destroying and creating the native window again gives the form a new window id, as
        // happens when the web view is first made.
        native->destroy();
        native->create();
        native->setVisible(true);
        QVERIFY(form.winId() != before);
        // Exactly one Show: the dialog is shown once more for the new native window.
        QTRY_COMPARE_WITH_TIMEOUT(shows.shown, 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &progress, 30000);
        QVERIFY(progress.isVisible());
        // The dialog's transient parent is now the new native window, which keeps it above the
        // form.
        QCOMPARE(progress.windowHandle()->transientParent(), form.windowHandle());
        QCOMPARE(progress.pos(), place);
        form.CloseProgress();
    }

    // The progress dialog and the script-entry dialog open centred on the main window
    // at every showing, wherever it went meanwhile; the options dialog opens at the
    // place the settings gave it, or where it was left.
    void dialogsOpenCentredOnTheirOwnerWhereverItWent()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        form.setGeometry(20, 30, 700, 500);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Allows one pixel either way, since centring an odd size against an even size rounds.
        const auto centredOnForm = [&form](const QWidget* dialog) {
            const QPoint offset = dialog->geometry().center() - form.geometry().center();
            return qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1;
        };
        // Shows the progress dialog for one phase, records its geometry, then ends the phase and
        // closes the dialog. Returns an empty rectangle if the dialog never appeared.
        const auto progressPlace = [&] {
            form.BeginPhase(QStringLiteral("Running"), true, QString());
            const bool exposed = QTest::qWaitForWindowExposed(windows.ProgressForm);
            const QRect place = windows.ProgressForm->geometry();
            form.EndPhase(true, QString(), true);
            form.CloseProgress();
            return exposed ? place : QRect();
        };
        const auto scriptEntryPlace = [&] {
            QRect place;
            // Runs inside the script-entry dialog's modal loop: it records the dialog's place and
            // rejects it, so OpenScriptEntryDialog returns.
            QTimer::singleShot(0, &form, [&] {
                place = form.ScriptEntryForm()->geometry();
                form.ScriptEntryForm()->reject();
            });
            form.OpenScriptEntryDialog(QString(), QString(), QString(), 1);
            return place;
        };
        // The form returns to its first place on the third pass, so each showing must centre anew
        // and not reuse the place from before.
        for (const QPoint& formPlace : {QPoint(20, 30), QPoint(60, 200), QPoint(20, 30)}) {
            form.move(formPlace);
            const QRect progress = progressPlace();
            QVERIFY2(centredOnForm(windows.ProgressForm),
                     qPrintable(QStringLiteral("%1,%2").arg(progress.x()).arg(progress.y())));
            scriptEntryPlace();
            QVERIFY(centredOnForm(form.ScriptEntryForm()));
        }

        // The options dialog: its saved place, kept when the main window moves.
        const QRect saved(20, 60, std::max(760, windows.OptionsForm->minimumWidth()), 500);
        ApplyFormPlacement(windows.OptionsForm,
                           MakeFormPlacement(TShowState::Normal, saved.x(), saved.y(), saved.width(), saved.height()),
                           TPlacementKind::PositionSizeState);
        for (const QPoint& formPlace : {QPoint(20, 30), QPoint(60, 200)}) {
            form.move(formPlace);
            windows.OptionsForm->show();
            QVERIFY(QTest::qWaitForWindowExposed(windows.OptionsForm));
            // Each showing uses the saved geometry, wherever the main window has moved.
            QCOMPARE(windows.OptionsForm->geometry(), saved);
            windows.OptionsForm->hide();
        }
    }

    void aSecondStartIsAnnouncedInTheStatusBar()
    {
        TAppWindows windows;
        TOneInstance guard(QStringLiteral("MvTest-notice-%1").arg(QCoreApplication::applicationPid()));
        windows.MainForm->AttachOneInstance(&guard);
        // The signal is emitted directly, as if a second start had been detected. The notice does
        // not depend on the arguments it carries.
        emit guard.OnInstanceStarted({QStringLiteral("ignored")});
        QCOMPARE(windows.MainForm->StatusPanelText->text(),
                 QStringLiteral("You have attempted to start a second instance; activating first."));
    }

    void findAndReplaceInTheInputPane()
    {
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        form.AdvMemoInput->setPlainText(QStringLiteral("apple pie\nApple tart\npear"));
        QStringList told;
        // Messages go to this list rather than to message boxes, so the test never blocks on a
        // dialog.
        form.InputFindDialog()->SetMessageSink([&told](const QString& message) { told << message; });
        form.InputFindReplaceDialog()->SetMessageSink([&told](const QString& message) { told << message; });

        TAdvMemoFindDialog& find = *form.InputFindDialog();
        find.EditFindText->setText(QStringLiteral("apple"));
        // Matching ignores case by default, so the first search selects "apple" and the second
        // selects "Apple".
        find.ButtonFindNextClick();
        find.ButtonFindNextClick();
        QCOMPARE(form.AdvMemoInput->textCursor().selectedText(), QStringLiteral("Apple"));
        find.ButtonFindNextClick();  // no wrapping round
        QCOMPARE(told, QStringList{QStringLiteral("Finished searching the document. The search item was not found.")});

        TAdvMemoFindReplaceDialog& replace = *form.InputFindReplaceDialog();
        replace.EditFindText->setText(QStringLiteral("apple"));
        replace.EditReplaceText->setText(QStringLiteral("plum"));
        // With matching by case, replace-all changes only the lower-case "apple".
        replace.CheckBoxMatchCase->setChecked(true);
        replace.ButtonReplaceAllClick();
        QCOMPARE(form.AdvMemoInput->toPlainText(), QStringLiteral("plum pie\nApple tart\npear"));
        replace.ButtonReplaceAllClick();
        // A second replace-all finds nothing left to replace and reports "Text not found".
        QCOMPARE(told.last(), QStringLiteral("Text not found"));
        // A single undo takes back the whole replace-all.
        form.AdvMemoInput->undo();
        QCOMPARE(form.AdvMemoInput->toPlainText(), QStringLiteral("apple pie\nApple tart\npear"));
    }
};

// Creates the QApplication and runs every slot. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
