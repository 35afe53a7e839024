/*
 * Drives the main form's project handling through its File menu and its load and save methods,
 * each test in a new temporary folder. init builds the windows, points the form's config, project
 * data and backup folders into that folder, and starts a TDialogAnswerer that polls for modal
 * windows. A test queues file-dialog answers with AnswerNextFileDialog and message-box answers
 * with SetNextAnswerForTesting before it triggers an action, then checks the form's state, the
 * files on disk, the operations log and the dialogs that were seen. Fixture projects and their two
 * companion files are copied from the folder named by MV_TEST_DATA_DIR.
 */
#include <QtTest>

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeWidget>

#include <functional>

#include <sys/stat.h>
#include <memory>

#include "AdvMemo.h"
#include "AppWindows.h"
#include "MainFormUnit.h"
#include "MessageBoxes.h"
#include "OptionsFormUnit.h"
#include "ScopedFileSizeLimit.h"
#include "TempFolder.h"

namespace {

// Turns the std::string paths that TempFolder hands out into the QString the form's folder fields
// take.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Gives an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString DataFile(const QString& name)
{
    // Builds a fixture's path under the "projects" subfolder of the folder named by
    // MV_TEST_DATA_DIR; when the variable is unset the path starts with "/projects/".
    return qEnvironmentVariable("MV_TEST_DATA_DIR") + QStringLiteral("/projects/") + name;
}

// Copies the golden project with its companions to folder + name.
QString CopyGolden(const QString& folder, const QString& name)
{
    // The name is appended to folder directly, so folder must end with a separator: "/t/x/" and
    // "a.mvqproject" give "/t/x/a.mvqproject" and "/t/x/a.mvqproject_inputs.txt". QFile::copy does
    // not overwrite and its result is not checked, so an existing target keeps its old contents.
    const QString target = folder + name;
    // The empty suffix stands for the project file itself; the other two are the companions that
    // load and save handle together with it.
    for (const QString& suffix : {QString(), QStringLiteral("_inputs.txt"), QStringLiteral("_scoreoverides.txt")})
        QFile::copy(DataFile(QStringLiteral("golden.mvqproject") + suffix), target + suffix);
    return target;
}

// What a file dialog showed when it opened.
struct TSeenDialog {
    QString Title;
    // As QDir::absolutePath gives it, without a trailing separator, which is why a test appends
    // "/" before comparing it with m_folder.
    QString Folder;
    // The file-name field's text when the dialog was first seen; empty when that field is not
    // found.
    QString ProposedName;
};

// Answers the next file dialog: with a path it chooses that file, with an empty path
// it cancels. Any other modal window that turns up is closed and recorded, so a test
// never waits on a dialog nobody expected.
class TDialogAnswerer : public QObject
{
public:
    TDialogAnswerer()
    {
        // Polling works while a dialog is open because the timer fires inside the dialog's own
        // event loop, so the answer comes while the call that opened it is still waiting.
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &TDialogAnswerer::Poll);
        m_timer.start();
    }
    // Answers are taken first in, first out; each file dialog takes one, and an empty path means
    // Cancel.
    void AnswerNextFileDialog(const QString& path) { m_answers << path; }
    // One entry per file dialog answered, in the order they appeared.
    QList<TSeenDialog> FileDialogs;
    // One entry per modal window closed without an answer: its title, a message box's text, and "
    // [plain]" when that box used plain text.
    QStringList Unexpected;

private:
    void Poll()
    {
        // With no modal window there is nothing to do; the next tick looks again.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // A file dialog with no queued answer is treated as unexpected too, so a test that forgot
        // to queue one fails instead of waiting.
        if (dialog == nullptr || m_answers.isEmpty()) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // The plain-text mark lets a test show that a message holding a path with markup was
            // not rendered as HTML.
            const bool plain = box != nullptr && box->textFormat() == Qt::PlainText;
            Unexpected << modal->windowTitle() + (box ? QStringLiteral(": ") + box->text() : QString()) +
                              (plain ? QStringLiteral(" [plain]") : QString());
            // Closing the window ends its event loop, so the call that opened it returns.
            modal->close();
            return;
        }
        // The dialog is recorded before it is answered, so FileDialogs shows what a user would
        // have seen first.
        auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        FileDialogs << TSeenDialog{dialog->windowTitle(), dialog->directory().absolutePath(),
                                   nameEdit ? nameEdit->text() : QString()};
        // The answer is consumed before accepting, so a second dialog opened by the same action
        // takes the next one.
        const QString path = m_answers.takeFirst();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // selectFile leaves the name alone while the name field has the focus, which
        // the dialog may already have given it: the name is typed as a user would.
        dialog->selectFile(path);
        if (nameEdit != nullptr)
            nameEdit->setText(QFileInfo(path).fileName());
        // accept runs through the dialog's own handling, as pressing its button would, so the
        // typed name is what gets chosen.
        QMetaObject::invokeMethod(dialog, "accept");
    }
    QTimer m_timer;
    QStringList m_answers;
};

// False when the user could not choose the item.
bool Choose(QAction* item)
{
    // A disabled or hidden item counts as not chosen, as a user could not reach it. trigger runs
    // the item's handlers before it returns, so any dialog they opened has been answered by the
    // poll by then.
    if (item == nullptr || !item->isEnabled() || !item->isVisible())
        return false;
    item->trigger();
    return true;
}

// The text of the tip that pointing at the item of the open menu shows, as the user
// reads it; empty when no tip shows.
QString ToolTipShownFor(QMenu* menu, QAction* item)
{
    // A closed menu is popped up at the screen's origin, and the wait for exposure gives
    // actionGeometry a real layout to measure.
    if (!menu->isVisible()) {
        menu->popup(QPoint(0, 0));
        if (!QTest::qWaitForWindowExposed(menu))
            return QStringLiteral("(the menu did not open)");
    }
    // A tip still shown from the last item goes first; it goes after a short delay.
    QToolTip::hideText();
    // Up to 30 s for the earlier tip to vanish, so the check below cannot read it by mistake.
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 30000))
        return QStringLiteral("(the last tip stayed)");
    // A ToolTip help event at the item's centre is what hovering would send; sending it directly
    // skips the hover delay.
    const QPoint at = menu->actionGeometry(item).center();
    QHelpEvent pointing(QEvent::ToolTip, at, menu->mapToGlobal(at));
    QApplication::sendEvent(menu, &pointing);
    // No visible tip, or a tip with no text, gives an empty string.
    if (!QToolTip::isVisible() || QToolTip::text().isEmpty())
        return QString();
    // The tip is parsed as HTML and read back as plain text, as a reader sees it: a path
    // containing "<b>" comes back unchanged only when the tip showed it as plain text.
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    return shown.toPlainText();
}

// One caption per action, in menu order.
QStringList MenuCaptions(QMenu* menu)
{
    QStringList captions;
    for (QAction* action : menu->actions())
        captions << action->text();
    return captions;
}

} // namespace

// Qt Test runs every private slot as a test, with init before and cleanup after each, so each test
// gets a new folder, new windows and a new answerer.
class TestProjects : public QObject
{
    Q_OBJECT

private:
    // Owns the temporary folder; released last in cleanup, after the form that writes into it.
    std::unique_ptr<TempFolder> m_work;
    std::unique_ptr<TAppWindows> m_windows;
    std::unique_ptr<TDialogAnswerer> m_dialogs;
    // Owned by m_windows; valid from init until cleanup resets m_windows.
    TMainForm* m_form = nullptr;
    // The temporary folder's path, ending with a separator, so file names are appended directly.
    QString m_folder;

    // The log lives in the config folder, which init points at m_folder; it is reread on each
    // call, so it shows everything written so far.
    QString LogText() const { return QString::fromUtf8(ReadBytes(m_form->ConfigFolder + "OperationsLog.txt")); }

private slots:
    // Order matters: the folders exist before the form is pointed at them, ConfigFolder is set
    // before CreateOperationsLog so the log lands in the temporary folder, and the answerer starts
    // last, once the form is shown.
    void init()
    {
        m_work = std::make_unique<TempFolder>();
        m_folder = Q(m_work->path());
        QDir().mkpath(m_folder + "ProjectData");
        QDir().mkpath(m_folder + "Backups");
        m_windows = std::make_unique<TAppWindows>();
        m_form = m_windows->MainForm;
        m_form->ConfigFolder = m_folder;
        m_form->ProductName = QStringLiteral("Morvanta");
        m_form->ProjectDataFolder = m_folder + "ProjectData";
        m_form->BackupFolder = m_folder + "Backups";
        m_form->CreateOperationsLog();
        m_form->show();
        m_dialogs = std::make_unique<TDialogAnswerer>();
    }

    void cleanup()
    {
        // Draining the answered messages keeps one test's leftover answers from reaching the next.
        TakeAnsweredMessagesForTesting();
        // The answerer goes before the windows so its timer cannot poll a modal widget that is
        // being destroyed.
        m_dialogs.reset();
        m_windows.reset();
        m_work.reset();
    }

    void fileMenuHoldsItsItemsAndTheRecentFiles()
    {
        // With no recent files the menu holds just its five fixed items.
        QCOMPARE(MenuCaptions(m_form->FileMenu),
                 QStringList({"&New Project (Clear main form to defaults)", "&Load Project..", "&Save Project",
                              "Save Project As..", "E&xit"}));
        QCOMPARE(m_form->SaveClientAccountItem->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));

        QStringList paths;
        for (int i = 1; i <= 10; ++i)
            paths << QStringLiteral("/w/list %1.mvqproject").arg(i);
        // The recent entries go between "Save Project As.." and "E&xit", numbered from 1 with a
        // mnemonic; a "&" in a file name is doubled so it shows rather than marking a mnemonic,
        // while the status tip keeps the path as it is.
        m_form->SetRecentProjectFiles({"/w/Tom & Jerry.mvqproject", "/w/b.mvqproject"});
        QStringList captions = MenuCaptions(m_form->FileMenu);
        QCOMPARE(captions.mid(4), QStringList({"&1 Tom && Jerry.mvqproject", "&2 b.mvqproject", "E&xit"}));
        QCOMPARE(m_form->MRUFilesItems.at(0)->statusTip(), QStringLiteral("Open /w/Tom & Jerry.mvqproject"));
        // Pointing at a recent entry shows its full path there, as plain text; the
        // other items show no tip.
        m_form->SetRecentProjectFiles({"/w/<b>Tom</b> & Jerry.mvqproject"});
        // This path holds HTML markup; the tip must show it literally, which ToolTipShownFor's
        // plain-text reading proves.
        QCOMPARE(ToolTipShownFor(m_form->FileMenu, m_form->MRUFilesItems.at(0)),
                 QStringLiteral("Open /w/<b>Tom</b> & Jerry.mvqproject"));
        QCOMPARE(ToolTipShownFor(m_form->FileMenu, m_form->NewClientAccountItem), QString());
        // Closes the menu ToolTipShownFor opened before the list is replaced.
        m_form->FileMenu->hide();

        // Ten paths go in but nine entries come out, so the menu has 5 fixed items plus 9, 14
        // captions.
        m_form->SetRecentProjectFiles(paths);
        QCOMPARE(m_form->MRUFilesItems.size(), 9);
        QCOMPARE(MenuCaptions(m_form->FileMenu).size(), 5 + 9);
    }

    void newSaveLoadAndSaveAsThroughTheFileMenu()
    {
        TMainForm& form = *m_form;
        // An unnamed project is never marked, so New asks nothing.
        form.AdvMemoInput->setPlainText(QStringLiteral("apple\npear"));
        // The input was edited, yet with no file name the flag stays clear.
        QVERIFY(!form.ModifiedFlag);

        // Save on an unnamed project asks for a new file in the project data folder.
        const QString one = m_folder + "one.mvqproject";
        // Queued before the item is chosen, since the dialog opens during the trigger.
        m_dialogs->AnswerNextFileDialog(one);
        QVERIFY(Choose(form.SaveClientAccountItem));
        QCOMPARE(m_dialogs->FileDialogs.size(), 1);
        QCOMPARE(m_dialogs->FileDialogs.at(0).Title, QStringLiteral("Save Project Data File"));
        QCOMPARE(m_dialogs->FileDialogs.at(0).Folder, m_folder + "ProjectData");
        // An unnamed project proposes no file name.
        QCOMPARE(m_dialogs->FileDialogs.at(0).ProposedName, QString());
        QCOMPARE(form.CurrentProjectFile, one);
        QCOMPARE(form.windowTitle(), QStringLiteral("Morvanta - one"));
        QCOMPARE(form.StatusPanelText->text(), "Saved " + one);
        // The input companion gets CRLF after every line, the last included: "apple\npear" becomes
        // "apple\r\npear\r\n".
        QCOMPARE(ReadBytes(one + "_inputs.txt"), QByteArray("apple\r\npear\r\n"));
        QCOMPARE(form.RecentProjectFiles(), QStringList{one});
        QVERIFY(LogText().contains("Saved " + one + "\r\n"));
        // A first save makes no backup, as there was no earlier file to keep.
        QVERIFY(QDir(m_folder + "Backups").isEmpty());

        // A change marks the named project; Cancel in the prompt keeps everything.
        form.AdvMemoInput->setPlainText(QStringLiteral("apple\npear\nplum"));
        // Once the project has a name, an edit sets the flag and the status panel.
        QVERIFY(form.ModifiedFlag);
        QCOMPARE(form.StatusPanelModified->text(), QStringLiteral("Modified"));
        // The answer is for the save prompt that New shows.
        SetNextAnswerForTesting(QMessageBox::Cancel);
        QVERIFY(Choose(form.NewClientAccountItem));
        QCOMPARE(TakeAnsweredMessagesForTesting(),
                 QStringList{"You have made unsaved changes to the current Project file.\r\n\r\n"
                             "Save the current Project file first?"});
        // Cancel leaves the text and the file name as they were.
        QCOMPARE(form.AdvMemoInput->toPlainText(), QStringLiteral("apple\npear\nplum"));
        QCOMPARE(form.CurrentProjectFile, one);

        // No drops the change: New clears the project.
        SetNextAnswerForTesting(QMessageBox::No);
        QVERIFY(Choose(form.NewClientAccountItem));
        // Choosing No is logged as a warning that names the file.
        QVERIFY(LogText().contains("WARNING: User chose not to save changes to Project file (" + one + ")."));
        QCOMPARE(form.AdvMemoInput->toPlainText(), QString());
        QCOMPARE(form.CurrentProjectFile, QString());
        QCOMPARE(form.windowTitle(), QStringLiteral("Morvanta"));
        QCOMPARE(form.StatusPanelText->text(), QStringLiteral("New Project file."));
        // No leaves the file on disk as it was last saved.
        QCOMPARE(ReadBytes(one + "_inputs.txt"), QByteArray("apple\r\npear\r\n"));

        // Load through the open dialog.
        m_dialogs->AnswerNextFileDialog(one);
        QVERIFY(Choose(form.LoadClientAccountItem));
        QCOMPARE(m_dialogs->FileDialogs.last().Title, QStringLiteral("Load Project File"));
        QCOMPARE(m_dialogs->FileDialogs.last().Folder, m_folder + "ProjectData");
        QCOMPARE(form.AdvMemoInput->toPlainText(), QStringLiteral("apple\npear"));
        QCOMPARE(form.CurrentProjectFile, one);
        QCOMPARE(form.StatusPanelText->text(), "Loaded " + one);
        // A load switches to the input page and clears the modified flag.
        QCOMPARE(form.MainPageControl->currentWidget(), form.TabSheetInput);
        QVERIFY(!form.ModifiedFlag);

        // Save As proposes the file's own name in its folder.
        const QString two = m_folder + "two.mvqproject";
        m_dialogs->AnswerNextFileDialog(two);
        QVERIFY(Choose(form.SaveClientAccountAsItem));
        QCOMPARE(m_dialogs->FileDialogs.last().Title, QStringLiteral("Save Project Data File As.."));
        // Save As opens in the current file's folder, not in the project data folder.
        QCOMPARE(m_dialogs->FileDialogs.last().Folder + "/", m_folder);
        QCOMPARE(m_dialogs->FileDialogs.last().ProposedName, QStringLiteral("one.mvqproject"));
        QCOMPARE(form.CurrentProjectFile, two);
        // The newest file comes first in the recent list.
        QCOMPARE(form.RecentProjectFiles(), QStringList({two, one}));

        // Yes saves before New goes on; the old file is kept as a backup copy.
        form.AdvMemoInput->setPlainText(QStringLiteral("cherry"));
        // The bytes of two before the Yes save; the backup must match them.
        const QByteArray before = ReadBytes(two);
        SetNextAnswerForTesting(QMessageBox::Yes);
        QVERIFY(Choose(form.NewClientAccountItem));
        QCOMPARE(ReadBytes(two + "_inputs.txt"), QByteArray("cherry\r\n"));
        const QStringList backups = QDir(m_folder + "Backups").entryList(QDir::Files);
        QCOMPARE(backups.size(), 1);
        // The backup's name starts with the file's name and a dot and ends in ".bak"; the part
        // between is not checked.
        QVERIFY(backups.first().startsWith(QStringLiteral("two.mvqproject.")));
        QVERIFY(backups.first().endsWith(QStringLiteral(".bak")));
        QCOMPARE(ReadBytes(m_folder + "Backups/" + backups.first()), before);
        QCOMPARE(form.CurrentProjectFile, QString());
        // Every dialog in this test had its answer queued.
        QVERIFY(m_dialogs->Unexpected.isEmpty());

        // A recent file opens through its menu entry.
        QVERIFY(Choose(form.MRUFilesItems.at(1)));
        QCOMPARE(form.CurrentProjectFile, one);
    }

    void typedScoreRulesAndThresholdMarkTheProject()
    {
        TMainForm& form = *m_form;
        // The fresh load each round clears the flag, so each box is tested on its own.
        const QString golden = CopyGolden(m_folder, "golden.mvqproject");
        const QList<QWidget*> boxes = {form.AdvMemo_ScoreOverides, form.acEditScoreThreshold};
        // Each box gets simulated key presses, as a user edit, not text set directly.
        for (QWidget* box : boxes) {
            QVERIFY(form.LoadProject(golden));
            QVERIFY(!form.ModifiedFlag);
            QTest::keyClicks(box, QStringLiteral("1"));
            // The box's object name is printed if the flag stays clear.
            QVERIFY2(form.ModifiedFlag, qPrintable(box->objectName()));
            QCOMPARE(form.StatusPanelModified->text(), QStringLiteral("Modified"));
        }
    }

    void goldenProjectLoadsAndSavesBackByteForByte()
    {
        TMainForm& form = *m_form;
        const QString golden = CopyGolden(m_folder, "golden.mvqproject");
        // Text put in the overrides pane before loading a project that has its own override
        // companion; the load must replace it.
        form.AdvMemo_ScoreOverides->setPlainText(QStringLiteral("kept only when a file has none"));
        QVERIFY(form.LoadProject(golden));
        QCOMPARE(form.NextGrid_Scripting_Preparse->topLevelItemCount(), 2);
        QCOMPARE(form.NextGrid_Scripting_Search->topLevelItemCount(), 1);
        QCOMPARE(form.NextGrid_Scripting_Postprocess->topLevelItemCount(), 0);
        QCOMPARE(form.NextGrid_Scripting_Output->topLevelItemCount(), 1);
        // Grid 1 as text: its "name=value" fields joined by "#&#".
        QCOMPARE(form.ScriptGridToText(1), QStringLiteral("id=websearch#&#label=Web.Plain search#&#opt=-n 5 --site "
                                                          "'a&b'#&#desc=Web.Plain search (-n 5 --site 'a&b')#&#enab=True"));
        // The threshold keeps its text as the file wrote it, sign and leading zero included.
        QCOMPARE(form.acEditScoreThreshold->text(), QStringLiteral("+05"));
        QVERIFY(form.AdvMemoInput->toPlainText().startsWith(QStringLiteral("1. Café Crème\n2. Tom & Jerry <DVD>")));
        QCOMPARE(form.AdvMemo_ScoreOverides->toPlainText(), QStringLiteral("url=shop.example.com|||score=+200"));

        // Saving data that was just loaded must rewrite all three files byte for byte.
        QVERIFY(Choose(form.SaveClientAccountItem));
        for (const QString& suffix : {QString(), QStringLiteral("_inputs.txt"), QStringLiteral("_scoreoverides.txt")})
            QCOMPARE(ReadBytes(golden + suffix), ReadBytes(DataFile("golden.mvqproject" + suffix)));

        // A file without the output list and the override companion keeps those.
        const QString partial = m_folder + "partial.mvqproject";
        // The project file written here has only an empty search list and no companions.
        QFile file(partial);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<DOCUMENT><ClientData><Script_Search></Script_Search></ClientData></DOCUMENT>");
        file.close();
        QVERIFY(form.LoadProject(partial));
        QCOMPARE(form.NextGrid_Scripting_Output->topLevelItemCount(), 1);
        // The search list is in the file, though empty, so it is cleared; the input is cleared as
        // well, though its companion is missing too.
        QCOMPARE(form.NextGrid_Scripting_Search->topLevelItemCount(), 0);
        QCOMPARE(form.AdvMemo_ScoreOverides->toPlainText(), QStringLiteral("url=shop.example.com|||score=+200"));
        QCOMPARE(form.AdvMemoInput->toPlainText(), QString());
    }

    void failedSavesLeaveEveryFileAsItWas()
    {
        TMainForm& form = *m_form;
        const QString golden = CopyGolden(m_folder, "golden.mvqproject");
        QVERIFY(form.LoadProject(golden));
        form.AdvMemoInput->setPlainText(QStringLiteral("changed"));
        // A 4000-character label makes the rewritten project file far larger than the copy on
        // disk, beyond the 100 spare bytes the size limit below allows.
        form.ScriptGridFromText(2, QStringLiteral("id=long#&#label=") + QString(4000, QLatin1Char('x')));
        const QString error = "ERROR: Project File (" + golden + ") could not be saved. ";

        // The backup cannot be made: a file stands where the backup folder should be.
        // The message names the file that failed and gives the system's reason.
        form.BackupFolder = m_folder + "golden.mvqproject_inputs.txt";
        SetNextAnswerForTesting(QMessageBox::Ok);
        // The save reports failure; the one queued Ok answers its error box.
        QVERIFY(!form.SaveProject(form.CurrentProjectFile, false));
        QStringList messages = TakeAnsweredMessagesForTesting();
        QCOMPARE(messages.size(), 1);
        // The backup's name sits between the folder and ".bak", so only the message's start and
        // end are compared.
        QVERIFY2(messages.first().startsWith(error + form.BackupFolder + "/golden.mvqproject.") &&
                     messages.first().endsWith(".bak: Not a directory"),
                 qPrintable(messages.first()));
        // The same message goes to the operations log, ended by CRLF.
        QVERIFY(LogText().contains(messages.first() + "\r\n"));

        // The new file cannot be written whole.
        form.BackupFolder = m_folder + "Backups";
        SetNextAnswerForTesting(QMessageBox::Ok);
        {
            // The limit holds only within this block and sits 100 bytes above the fixture file's
            // size, so writing the larger new file fails with "File too large".
            ScopedFileSizeLimit limit(ReadBytes(golden).size() + 100);
            QVERIFY(!form.SaveProject(form.CurrentProjectFile, false));
        }
        QCOMPARE(TakeAnsweredMessagesForTesting(), QStringList{error + "File too large"});
        QVERIFY(LogText().contains(error + "File too large\r\n"));

        // After both failures all three files still hold the fixture's bytes.
        for (const QString& suffix : {QString(), QStringLiteral("_inputs.txt"), QStringLiteral("_scoreoverides.txt")})
            QCOMPARE(ReadBytes(golden + suffix), ReadBytes(DataFile("golden.mvqproject" + suffix)));
        // Hidden files are listed too, so a temporary file left by a failed write would raise the
        // count above 4.
        QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden).size(), 4);  // the three and the log
        // The form keeps its file name and its unsaved edit.
        QCOMPARE(form.CurrentProjectFile, golden);
        QVERIFY(form.ModifiedFlag);
    }

    void failedLoadsChangeNothing()
    {
        TMainForm& form = *m_form;
        const QString golden = CopyGolden(m_folder, "golden.mvqproject");
        QVERIFY(form.LoadProject(golden));
        form.AdvMemoInput->setPlainText(QStringLiteral("my work"));
        const QString lists = form.ScriptGridToText(0);

        const QString broken = m_folder + "broken.mvqproject";
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Not well formed: an undefined entity and unclosed elements.
        file.write("<DOCUMENT><ClientData><Script_Preprocess></Script_Preprocess><K>&unknown;</K>");
        file.close();
        const QString missing = m_folder + "missing.mvqproject";
        // One Ok for each of the two error boxes the two loads show.
        SetNextAnswerForTesting(QMessageBox::Ok);
        SetNextAnswerForTesting(QMessageBox::Ok);
        QVERIFY(!form.LoadProject(broken));
        QVERIFY(!form.LoadProject(missing));
        // A parse failure names the file and the parser's reason; a missing file has a message of
        // its own.
        QCOMPARE(TakeAnsweredMessagesForTesting(),
                 QStringList({"ERROR: Project File (" + broken + ") could not be loaded. " + broken +
                                  ": Unknown entity.",
                              "ERROR: Project File (" + missing + ") could not be found."}));
        // Neither failure touched the input or the lists.
        QCOMPARE(form.AdvMemoInput->toPlainText(), QStringLiteral("my work"));
        QCOMPARE(form.ScriptGridToText(0), lists);

        // A path is shown as it is, never as markup.
        const QString marked = m_folder + "<b>bold</b>.mvqproject";
        // No answer is queued, so the box really opens; the answerer closes it and records its
        // title, text and plain-text mark.
        QVERIFY(!form.LoadProject(marked));
        QCOMPARE(m_dialogs->Unexpected,
                 QStringList{"Morvanta: ERROR: Project File (" + marked + ") could not be found. [plain]"});
        QCOMPARE(form.CurrentProjectFile, golden);
        QVERIFY(form.ModifiedFlag);
    }

    // A companion that is there but cannot be read (a folder, a FIFO) fails the load
    // as a broken project file does: the open project stays as it was, and the panes
    // never show the previous project's texts as if they were the loaded one's.
    void aCompanionThatCannotBeReadFailsTheLoad()
    {
        TMainForm& form = *m_form;
        const QString golden = CopyGolden(m_folder, "golden.mvqproject");
        QVERIFY(form.LoadProject(golden));
        // The state the failed loads must leave as it is.
        const QString rules = form.ScoreOverrideText();
        const QString input = form.AdvMemoInput->toPlainText();
        const QString lists = form.ScriptGridToText(0);

        for (const QString& suffix : {QStringLiteral("_scoreoverides.txt"), QStringLiteral("_inputs.txt")}) {
            // Only the project file is copied, so each companion starts absent; in the second
            // round the copy finds other already there and leaves it.
            const QString other = m_folder + "other.mvqproject";
            QFile::copy(DataFile("golden.mvqproject"), other);
            // Either the companion was removed or it was never there.
            QVERIFY(QFile::remove(other + suffix) || !QFileInfo::exists(other + suffix));
            // The override companion becomes a directory and the input companion a FIFO with no
            // writer, which a plain read would wait on.
            if (suffix.startsWith(QLatin1String("_score")))
                QVERIFY(QDir().mkpath(other + suffix));
            else
                QCOMPARE(::mkfifo(QFile::encodeName(other + suffix).constData(), 0600), 0);
            // Grid 0 is emptied before the load so that a failed load which refilled it from the
            // other file would show.
            form.ScriptGridFromText(0, QString());
            SetNextAnswerForTesting(QMessageBox::Ok);
            QVERIFY(!form.LoadProject(other));
            // The message names the companion that failed and why.
            const QString why = suffix.startsWith(QLatin1String("_score")) ? "Is a directory" : "Not a regular file";
            QCOMPARE(TakeAnsweredMessagesForTesting(),
                     QStringList{"ERROR: Project File (" + other + ") could not be loaded. " + other + suffix + ": " +
                                 why});
            QCOMPARE(form.CurrentProjectFile, golden);
            QCOMPARE(form.ScoreOverrideText(), rules);
            QCOMPARE(form.AdvMemoInput->toPlainText(), input);
            QCOMPARE(form.ScriptGridToText(0), QString());
            // A failed load does not enter the recent list.
            QCOMPARE(form.RecentProjectFiles(), QStringList{golden});
            // rmdir removes the directory and remove the FIFO; each does nothing to the other
            // kind.
            QDir().rmdir(other + suffix);
            QFile::remove(other + suffix);
            // Restores grid 0 for the next round's comparisons.
            form.ScriptGridFromText(0, lists);
        }
    }

    void templateGivesANewProjectAndSettingsFilesImposeTheirLists()
    {
        TMainForm& form = *m_form;
        // A template of this name in the project data folder makes New start from its contents
        // while the project stays unnamed.
        CopyGolden(m_folder + "ProjectData/", "NewProjectTemplate.mvqproject");
        QVERIFY(Choose(form.NewClientAccountItem));
        QCOMPARE(form.CurrentProjectFile, QString());
        QCOMPARE(form.NextGrid_Scripting_Preparse->topLevelItemCount(), 2);
        QVERIFY(form.AdvMemoInput->toPlainText().startsWith(QStringLiteral("1. Café")));
        QCOMPARE(form.StatusPanelText->text(),
                 QStringLiteral("New Project file from template NewProjectTemplate.mvqproject"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Morvanta"));
        // The template does not enter the recent list.
        QVERIFY(form.RecentProjectFiles().isEmpty());

        // mine is saved first with the template's data, then again after the input is replaced and
        // grid 0 cleared, so on disk it holds "my own list" and no preparse rows.
        m_dialogs->AnswerNextFileDialog(m_folder + "mine.mvqproject");
        QVERIFY(Choose(form.SaveClientAccountItem));
        form.AdvMemoInput->setPlainText(QStringLiteral("my own list"));
        form.ScriptGridFromText(0, QString());
        QVERIFY(Choose(form.SaveClientAccountItem));

        const QString imposed = CopyGolden(m_folder, "Settings_blog.mvqproject");
        // Loading this file imposes its lists on the open project: the input text and the file
        // name stay, grid 0 gets the file's two rows, the project is marked modified, and the file
        // goes to the top of the recent list.
        QVERIFY(form.LoadProject(imposed));
        QCOMPARE(form.AdvMemoInput->toPlainText(), QStringLiteral("my own list"));
        QCOMPARE(form.NextGrid_Scripting_Preparse->topLevelItemCount(), 2);
        QCOMPARE(form.CurrentProjectFile, m_folder + "mine.mvqproject");
        QCOMPARE(form.windowTitle(), QStringLiteral("Morvanta - mine"));
        QVERIFY(form.ModifiedFlag);
        QCOMPARE(form.StatusPanelText->text(), "Imposed settings file " + imposed);
        QCOMPARE(form.RecentProjectFiles().first(), imposed);
        QVERIFY(m_dialogs->Unexpected.isEmpty());
    }

    void closingAsksFirstAndTheSessionEndNeverWaits()
    {
        TMainForm& form = *m_form;
        const QString golden = CopyGolden(m_folder, "golden.mvqproject");
        QVERIFY(form.LoadProject(golden));
        form.AdvMemoInput->setPlainText(QStringLiteral("unsaved"));

        SetNextAnswerForTesting(QMessageBox::Cancel);
        // Cancel in the prompt refuses the close and keeps the window shown.
        QVERIFY(!form.close());
        QVERIFY(form.isVisible());
        QCOMPARE(TakeAnsweredMessagesForTesting().size(), 1);

        // The session ends: a named project is saved without a question.
        form.SessionEndingFlag = true;
        // With SessionEndingFlag set, close saves the named project without asking, so the input
        // companion then holds the unsaved text.
        QVERIFY(form.close());
        QCOMPARE(ReadBytes(golden + "_inputs.txt"), QByteArray("unsaved\r\n"));
        QVERIFY(TakeAnsweredMessagesForTesting().isEmpty());

        // An unnamed, modified project (an imposed-settings file on a new project)
        // shows no save dialog when the session ends.
        // Its work stays in the settings and their companion files.
        TAppWindows other;
        // A second set of windows with its own config folder, so its settings and companions stay
        // apart from the first form's.
        TMainForm& unnamed = *other.MainForm;
        const QString config = m_folder + "config/";
        QVERIFY(QDir().mkpath(config));
        unnamed.ConfigFolder = config;
        unnamed.ProductName = QStringLiteral("Morvanta");
        unnamed.BackupFolder = m_folder + "Backups";
        // The ini name depends on ConfigFolder and ProductName, so it is set after them and before
        // LoadSettings reads it.
        unnamed.SetIniFileName();
        // Not the embedded interpreter, which needs the program's own folder.
        other.OptionsForm->ComboBoxWhichPythonMode->setCurrentIndex(0);
        unnamed.LoadSettings();
        unnamed.show();
        unnamed.AdvMemoInput->setPlainText(QStringLiteral("typed before"));
        // Loading a settings file on an unnamed project marks it modified and leaves it unnamed.
        QVERIFY(unnamed.LoadProject(CopyGolden(m_folder, "Settings_x.mvqproject")));
        QVERIFY(unnamed.ModifiedFlag);
        QCOMPARE(unnamed.CurrentProjectFile, QString());
        // Hides the window without showing any dialog.
        unnamed.HandleSessionEnding();
        QVERIFY(unnamed.isHidden());
        // Unnamed work goes to a companion in the config folder named after the product name.
        QCOMPARE(ReadBytes(config + "Morvanta_inputs.txt"), QByteArray("typed before\r\n"));
        // The imposed lists, with their "websearch" entry, reach the ini file.
        QVERIFY(QString::fromUtf8(ReadBytes(unnamed.IniFileName)).contains(QStringLiteral("websearch")));
        // Neither form showed a file dialog or any other modal window during the session end.
        QVERIFY(m_dialogs->FileDialogs.isEmpty());
        QVERIFY2(m_dialogs->Unexpected.isEmpty(), qPrintable(m_dialogs->Unexpected.join(" | ")));
    }
};

// Creates the application object and runs the slots in order, each between init and cleanup.
QTEST_MAIN(TestProjects)
#include "tst_projects.moc"
