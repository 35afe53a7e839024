/*
 * Qt Test cases for how the main window and its options and progress dialogs load and save their
 * settings file and the two companion text files of the input and score-override panes. Each case
 * builds its files in a temporary folder, either as copies of the golden files from the test data
 * folder or as hand-written text with CRLF line ends. It then makes a fresh set of windows on that
 * folder through SettingsWindows or TAppWindows, and calls LoadSettings before any SaveSettings.
 * Errors are not shown as boxes but gathered in SettingsWindows::messages through the main form's
 * message sink, so most cases compare that list to exact text. Further cases check where windows
 * are placed on the screens, numbers beyond their range, cancelling the options dialog, and the
 * side files named by SafeWriteSidePath.
 */
#include <QtTest>

#include <climits>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>

#include "AdvMemo.h"
#include "AppWindows.h"
#include "Kvutils_win_mini.h"
#include "MainFormUnit.h"
#include "Main_clientsave.h"
#include "OptionsFormUnit.h"
#include "ProgressFormUnit.h"
#include "SafeFiles.h"
#include "TempFolder.h"

namespace {

// Reads a whole file as bytes. A file that is missing or cannot be opened gives an empty array,
// the same as an empty file, so a check for existence needs QFileInfo as well.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes bytes over a file, first making its parent folders, so a path under a folder that does
// not exist yet, such as the Backups folder, can be written. A failed open is recorded by QVERIFY,
// which returns from this helper only; the calling test goes on.
void PutFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QString GoldenPath(const char* name)
{
    // The test data folder comes from the MV_TEST_DATA_DIR environment variable. When it is unset
    // the result starts at "/settings/", and copying the golden files then fails.
    return qEnvironmentVariable("MV_TEST_DATA_DIR") + QStringLiteral("/settings/") + QLatin1String(name);
}

// The settings file and the two companion files of the panes. Cases loop over all three to copy,
// compare, block or remove each of them.
const char* const GoldenFiles[] = {"morvanta.ini", "Morvanta_inputs.txt", "Morvanta_scoreoverides.txt"};

// The main window and its dialogs with their settings in a folder of their own, the
// grids with the columns of the result review, and messages collected, not shown.
struct SettingsWindows {
    // The folder is joined to file names without a separator, so it must end in one, as the
    // folders in these cases do. The geometries set here are what a load leaves in place when the
    // file gives none, so cases can tell stored values from these.
    explicit SettingsWindows(const QString& folder)
    {
        TMainForm& form = *windows.MainForm;
        form.ConfigFolder = folder;
        form.ProductName = QStringLiteral("Morvanta");
        form.IniFileName = folder + QStringLiteral("morvanta.ini");
        // The sink holds this object's address, so the messages land in this instance. The object
        // must not be copied or moved while the form can still report.
        form.SettingsMessageSink = [this](const QString& text) { messages << text; };
        form.setGeometry(300, 300, 700, 500);
        windows.OptionsForm->setGeometry(300, 300, 640, 480);
        windows.ProgressForm->setGeometry(100, 110, 200, 100);
    }
    TMainForm& Main() { return *windows.MainForm; }
    TOptionsForm& Options() { return *windows.OptionsForm; }

    TAppWindows windows;
    QStringList messages;
};

// For its lifetime, points the program folder used by the code under test at the given folder. The
// destructor calls the same override with an empty string.
struct ScopedProgramFolder {
    explicit ScopedProgramFolder(const std::string& folder) { OverrideProgramFolderForTesting(folder); }
    ~ScopedProgramFolder() { OverrideProgramFolderForTesting(""); }
};

// QFile::copy does not overwrite an existing file, so the folder must not already hold these
// names. The first failed copy returns from this helper.
void CopyGoldenFiles(const QString& folder)
{
    for (const char* name : GoldenFiles)
        QVERIFY(QFile::copy(GoldenPath(name), folder + QLatin1String(name)));
}

// The golden files in a folder of their own, beside a program folder without a
// Python of its own; the windows are made once the test has placed its files.
struct GoldenFolder {
    // Members are built in their order of declaration, so program exists before programFolder
    // takes its path, and config before folder reads its path. They are destroyed in reverse, so
    // the override is reset before program is destroyed.
    GoldenFolder()
        : programFolder(program.path())
        , folder(QString::fromStdString(config.path()))
    {
        CopyGoldenFiles(folder);
    }
    TempFolder program;
    ScopedProgramFolder programFolder;
    TempFolder config;
    QString folder;
};

// Checks the values the golden files are expected to give the windows after a load. The empty
// message list is compared first, so a load error is reported before any value it left unset.
void VerifyGoldenState(SettingsWindows& run)
{
    TMainForm& form = run.Main();
    TOptionsForm& options = run.Options();
    QCOMPARE(run.messages, QStringList());
    QCOMPARE(form.acEditScoreThreshold->text(), QStringLiteral("25"));
    QCOMPARE(form.MainPageControl->currentWidget(), form.TabSheetInput);
    // The order of the list is checked as well as its members.
    QCOMPARE(form.RecentProjectFiles(), (QStringList{QStringLiteral("/home/user/Projects/b.mvqproject"),
                                                      QStringLiteral("/home/user/Projects/a.mvqproject")}));
    QCOMPARE(form.NextGrid_Scripting_Preparse->topLevelItemCount(), 2);
    QCOMPARE(form.NextGrid_Scripting_Postprocess->topLevelItemCount(), 0);
    // Row 1 is the second of the two preparse rows. Its fields are joined by "#&#", and the "$5"
    // inside the option text must come through the file unchanged.
    QCOMPARE(form.ScriptGridToText(1), QStringLiteral("id=web#&#label=Web#&#opt=--cost $5#&#desc=Web (--cost $5)#&#enab=True"));
    // The main form was set to 300,300,700,500 on construction, so these values can only have come
    // from the file.
    QCOMPARE(form.geometry(), QRect(10, 20, 800, 600));
    // The position matches the 100,110 given on construction while the size differs from the
    // constructed 200 by 100, so the progress dialog takes only its size from the file.
    QCOMPARE(run.windows.ProgressForm->geometry(), QRect(100, 110, 460, 350));
    QCOMPARE(options.geometry(), QRect(50, 60, 700, 500));
    QCOMPARE(options.OptionTreePageControl->currentWidget(), options.TabSheet_Scripting);
    QCOMPARE(options.acEditPythonExePath->text(), QStringLiteral("/opt/python3/bin/python3"));
    QCOMPARE(options.acNumberEdit_WebGrab_CacheAge->text(), QStringLiteral("1440"));
    QCOMPARE(options.ComboBox_AfterOutput->currentIndex(), 2);
    QCOMPARE(options.ComboBoxWhichPythonMode->currentIndex(), 0);
    QVERIFY(!options.CheckBox_FirstUse->isChecked());
    QVERIFY(!options.CheckBoxShowMainTabHelpPanels->isChecked());
    QVERIFY(!form.PanelHelp_Input->isVisibleTo(&form));
    // Hidden columns keep their widths.
    QVERIFY(form.NextGrid_ParsedInput->isColumnHidden(0));
    QVERIFY(form.NextGrid_Results->isColumnHidden(7));
    QVERIFY(!form.NextGrid_ParsedInput->isColumnHidden(3));
    // GridColumnWidth is read rather than columnWidth, since QHeaderView gives a hidden section a
    // size of 0. The stored widths of 30 and 120 must still be known while hidden.
    QCOMPARE(form.GridColumnWidth(form.NextGrid_ParsedInput, 0), 30);
    QCOMPARE(form.GridColumnWidth(form.NextGrid_Results, 7), 120);
    QCOMPARE(form.NextGrid_Results->columnWidth(2), 183);
    QCOMPARE(form.NextGrid_ParsedInput->columnWidth(1), 150);
    // The é checks that non-ASCII text in a companion file comes back as the same character.
    QCOMPARE(form.AdvMemoInput->toPlainText(), QStringLiteral("first item\nsecond item\ncaf\u00e9"));
    QCOMPARE(form.AdvMemo_ScoreOverides->toPlainText(), QStringLiteral("label=first item|||score=+50"));
}

// Compares each file now in the folder byte for byte with its golden file. On a mismatch the
// message shows the file name followed by the bytes written, so a difference in line ends or
// quoting can be read from the test log.
void VerifyGoldenFilesWritten(const QString& folder)
{
    for (const char* name : GoldenFiles) {
        const QByteArray written = FileBytes(folder + QLatin1String(name));
        QVERIFY2(written == FileBytes(GoldenPath(name)), qPrintable(QString::fromLatin1(name) + "\n" + written));
    }
}

} // namespace

// Qt Test runs each private slot as a test case, in order of declaration. A slot with the suffix
// _data supplies the rows for the slot of the same name, which QFETCH then reads row by row.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void goldenFilesLoadAndAreWrittenBackByteForByte();
    void aUtf16CopyLoadsTheSame();
    void aFreshFolderStartsWithDefaultsAndWritesThreeSections();
    void aDialogNeverShownWritesThePlaceItOpensAt();
    void aPlaceWithoutWidthOrHeightComesOntoTheScreen();
    void aBadValueCostsOnlyItself();
    void aFailedSaveLeavesEveryFileAsItWas();
    void cancelRestoresTheMomentTheDialogOpened_data();
    void cancelRestoresTheMomentTheDialogOpened();
    void placementKeepsMinimisedAndTheProgressDialogTakesOnlyItsSize();
    void aPlacementLargerThanTheScreensIsCutToThem();
    void aPlacementOffTheScreensComesOntoOne();
    void numbersBeyondTheirRangeKeepTheirDirection();
    void theSettingsFileIsNamedAfterTheProgram();

    // 20000 lines of "item number N" make well over 200000 characters. The windows that write are
    // destroyed before a second set reads, so the read text can only come from the files.
    void companionFilesKeepLongTextsWhole()
    {
        TempFolder folder;
        const QString base = QString::fromStdString(folder.file("Morvanta"));
        QString longInput;
        for (int i = 0; i < 20000; ++i)
            longInput += QStringLiteral("item number %1\n").arg(i);
        QVERIFY(longInput.size() > 200000);
        {
            TAppWindows windows;
            windows.MainForm->AdvMemoInput->setPlainText(longInput);
            windows.MainForm->AdvMemo_ScoreOverides->setPlainText(QStringLiteral("a=1\nb=2"));
            QVERIFY(windows.MainForm->WriteCompanionFiles(base));
        }
        // Each "\n" is written as "\r\n", and the last line gets a line end too.
        QCOMPARE(FileBytes(base + "_scoreoverides.txt"), QByteArray("a=1\r\nb=2\r\n"));
        // The last line is there only if the long text was not cut short on writing.
        QVERIFY(FileBytes(base + "_inputs.txt").endsWith("item number 19999\r\n"));

        TAppWindows windows;
        QVERIFY(windows.MainForm->ReadCompanionFiles(base));
        // The read pane lacks the final "\n" that the built text has, so one is added before
        // comparing.
        QCOMPARE(windows.MainForm->AdvMemoInput->toPlainText() + "\n", longInput);
        QCOMPARE(windows.MainForm->AdvMemo_ScoreOverides->toPlainText(), QStringLiteral("a=1\nb=2"));
    }

    // A line edit cuts its text at 32,767 characters unless told otherwise; a stored
    // text comes back whole and is saved whole.
    void aLongStoredTextComesBackWhole()
    {
        TempFolder config;
        const QString folder = QString::fromStdString(config.path());
        // Both texts run past 40000 characters, beyond the 32767 at which QLineEdit cuts by
        // default. The threshold has a "+" and leading zeros, so it must come back as the same
        // text, not as the number 5.
        const QString path = QStringLiteral("/opt/") + QString(40000, QLatin1Char('p')) + QStringLiteral("/python3");
        const QString threshold = QStringLiteral("+") + QString(40000, QLatin1Char('0')) + QStringLiteral("5");
        // Line ends on both sides make the later contains checks match the whole line, not the
        // start of a longer one.
        const QByteArray pathLine = "\r\nacEditPythonExePath.Text=\"" + path.toUtf8() + "\"\r\n";
        const QByteArray thresholdLine = "\r\nacEditScoreThreshold.Text=\"" + threshold.toUtf8() + "\"\r\n";
        PutFile(folder + "morvanta.ini", "[MainForm.rsPropSaver]" + thresholdLine +
                                             "\r\n[OptionsForm.rsPropSaver]\r\nComboBoxWhichPythonMode.ItemIndex=0" +
                                             pathLine + "\r\n");
        SettingsWindows run(folder);
        QVERIFY(run.Main().LoadSettings());
        QCOMPARE(run.messages, QStringList());
        QCOMPARE(run.Options().acEditPythonExePath->text(), path);
        QCOMPARE(run.Main().acEditScoreThreshold->text(), threshold);
        QVERIFY(run.Main().SaveSettings());
        const QByteArray saved = FileBytes(folder + "morvanta.ini");
        QVERIFY(saved.contains(pathLine));
        QVERIFY(saved.contains(thresholdLine));
    }

    // Three window widths. A last column that took the spare width, or gave some up, would differ
    // from its stored width in at least one of them.
    void everyStoredColumnWidthComesBackAsStored_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("780 pixels") << 780;
        QTest::newRow("680 pixels") << 680;
        QTest::newRow("1200 pixels") << 1200;
    }

    // The last shown column of a grid must not take the spare width: it would come
    // back wider than stored, and the next save would keep the wrong width.
    void everyStoredColumnWidthComesBackAsStored()
    {
        QFETCH(int, windowWidth);
        TempFolder config;
        const QString folder = QString::fromStdString(config.path());
        PutFile(folder + "morvanta.ini", "[MainForm.rsPropSaver]\r\n"
                                         "NxTextColumn_ParsedInputLabel.Width=150\r\n"
                                         "NxTextColumn_ParsedInputSearch.Width=220\r\n"
                                         "NxTreeColumn_ResultGroup.Width=183\r\n"
                                         "NxHtmlColumn_ResultExcerpt.Width=210\r\n"
                                         "[OptionsForm.rsPropSaver]\r\n"
                                         "ComboBoxWhichPythonMode.ItemIndex=0\r\n");
        SettingsWindows run(folder);
        TMainForm& form = run.Main();
        QVERIFY(form.LoadSettings());
        // "Other" is hidden in both grids, so these are the last columns shown.
        QVERIFY(form.NextGrid_ParsedInput->isColumnHidden(3));
        QVERIFY(form.NextGrid_Results->isColumnHidden(7));
        // The window is resized and shown only after the load, so the header lays out its sections
        // at this width with the stored widths already set.
        form.resize(windowWidth, 520);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Each page is brought forward before its grid is read, so the widths are those of a grid
        // laid out on screen.
        form.ShowMainPage(form.TabSheetParsedInput, true);
        QCOMPARE(form.NextGrid_ParsedInput->columnWidth(1), 150);
        QCOMPARE(form.NextGrid_ParsedInput->columnWidth(2), 220);
        form.ShowMainPage(form.TabSheetResultGrid, true);
        QCOMPARE(form.NextGrid_Results->columnWidth(2), 183);
        QCOMPARE(form.NextGrid_Results->columnWidth(6), 210);
        // The save after showing must write 220 and 210 again, the widths of the last shown
        // columns, which are the ones a stretch would change.
        QVERIFY(form.SaveSettings());
        const QByteArray saved = FileBytes(folder + "morvanta.ini");
        for (const char* line : {"\r\nNxTextColumn_ParsedInputSearch.Width=220\r\n",
                                 "\r\nNxHtmlColumn_ResultExcerpt.Width=210\r\n"})
            QVERIFY2(saved.contains(line), line);
    }

    void aMissingCompanionLeavesThePaneAlone()
    {
        TempFolder folder;
        const QString base = QString::fromStdString(folder.file("Morvanta"));
        PutFile(base + "_inputs.txt", "only input\r\n");
        TAppWindows windows;
        windows.MainForm->AdvMemo_ScoreOverides->setPlainText(QStringLiteral("typed"));
        // A missing companion is not an error: the read succeeds and the score-override pane keeps
        // its typed text, while the inputs pane takes the file's one line without its "\r\n".
        QVERIFY(windows.MainForm->ReadCompanionFiles(base));
        QCOMPARE(windows.MainForm->AdvMemo_ScoreOverides->toPlainText(), QStringLiteral("typed"));
        QCOMPARE(windows.MainForm->AdvMemoInput->toPlainText(), QStringLiteral("only input"));
    }

    void aCompanionThatCouldNotBeReadIsNotWrittenOver()
    {
        TempFolder folder;
        const QString base = QString::fromStdString(folder.file("Morvanta"));
        const QString inputs = base + "_inputs.txt";
        PutFile(base + "_scoreoverides.txt", "kept=5\r\n");
        // Something is there that cannot be read as a file.
        QVERIFY(QDir().mkpath(inputs));
        TAppWindows windows;
        TMainForm& form = *windows.MainForm;
        // The read fails for the directory, yet the readable score-override companion is still
        // loaded into its pane.
        QVERIFY(!form.ReadCompanionFiles(base));
        QCOMPARE(form.AdvMemo_ScoreOverides->toPlainText(), QStringLiteral("kept=5"));

        // Whatever comes to be at the path later is the user's, not the empty pane's.
        QVERIFY(QDir().rmdir(inputs));
        PutFile(inputs, "precious\r\n");
        // The write reports failure while the inputs pane has not been read, and the file placed
        // at the path keeps its bytes.
        QVERIFY(!form.WriteCompanionFiles(base));
        QCOMPARE(FileBytes(inputs), QByteArray("precious\r\n"));
        QCOMPARE(FileBytes(base + "_scoreoverides.txt"), QByteArray("kept=5\r\n"));

        // Once read, it is the pane's again.
        QVERIFY(form.ReadCompanionFiles(base));
        form.AdvMemoInput->appendPlainText(QStringLiteral("more"));
        QVERIFY(form.WriteCompanionFiles(base));
        QCOMPARE(FileBytes(inputs), QByteArray("precious\r\nmore\r\n"));
    }

    // When the session ends (SIGTERM) nobody is there to answer a box: a save that
    // fails then goes to the operations log, and the close does not wait on it.
    void aFailedSaveAtTheSessionEndShowsNoBox()
    {
        TempFolder config;
        const QString folder = QString::fromStdString(config.path());
        // A directory at the inputs path makes both the load and the later save fail on that
        // companion.
        QVERIFY(QDir().mkpath(folder + "Morvanta_inputs.txt"));
        SettingsWindows run(folder);
        run.Options().ComboBoxWhichPythonMode->setCurrentIndex(0);
        // The operations log is made before loading, so the save error at close has a log to go
        // to.
        run.Main().CreateOperationsLog();
        QVERIFY(run.Main().LoadSettings());
        QCOMPARE(run.messages,
                 QStringList{"ERROR: settings could not be loaded. " + folder + "Morvanta_inputs.txt: Is a directory"});

        // With the flag set, close must still return true, and the save error must not reach the
        // sink: the count stays at the one message from the load.
        run.Main().SessionEndingFlag = true;
        QVERIFY(run.Main().close());
        QCOMPARE(run.messages.size(), 1);
        // The log holds the save error with a "\r\n" line end, and the directory is left in place,
        // not replaced by a written file.
        QVERIFY(QString::fromUtf8(FileBytes(folder + "OperationsLog.txt"))
                    .contains("ERROR: settings could not be saved. " + folder +
                              "Morvanta_inputs.txt: it could not be read, so it is not written over\r\n"));
        QVERIFY(QFileInfo(folder + "Morvanta_inputs.txt").isDir());
    }

    // Side files of saves that a kill cut off go at the start and are never read as
    // the files; a link among them is not the program's and stays.
    void sideFilesOfKilledSavesGoAtTheStart()
    {
        // Each side file holds the cut-off start of a settings file. Had the load read one in
        // place of its golden file, the golden state would not come out.
        GoldenFolder golden;
        const QString& folder = golden.folder;
        for (const char* name : GoldenFiles)
            PutFile(SafeWriteSidePath(folder + QLatin1String(name)), "[MainForm.rsPropSaver]\r\nacEditScore");
        // A side file in the backup folder, named as a cut-off save of a project backup, must be
        // removed too.
        PutFile(folder + "Backups/list.mvqproject.20260304150607.bak.saving", "half");
        const QString victim = folder + "thesis.txt";
        PutFile(victim, "my work");
        // other.saving is a symbolic link to a user's file. The load must leave both the link and
        // its target alone.
        QVERIFY(QFile::link(victim, folder + "Backups/other.saving"));
        SettingsWindows run(folder);
        // The backup folder is set before loading, so the cleanup at load can look there.
        run.Main().BackupFolder = folder + "Backups";
        QVERIFY(run.Main().LoadSettings());
        VerifyGoldenState(run);
        for (const char* name : GoldenFiles)
            QVERIFY2(!QFileInfo::exists(SafeWriteSidePath(folder + QLatin1String(name))), name);
        // QDir::System is added so the link would be listed even if its target were gone. The list
        // must hold the link alone.
        QCOMPARE(QDir(folder + "Backups").entryList(QDir::Files | QDir::System), QStringList{"other.saving"});
        // The target's content is unchanged, so the link was not followed to remove or write it.
        QCOMPARE(FileBytes(victim), QByteArray("my work"));
    }

    // The message of a failed save names files; a folder whose name looks like
    // markup is shown as it is.
    void aFailedSaveNamesItsFilesAsPlainText()
    {
        TempFolder config;
        // The folder name contains markup and ends in "/", so a message box that took its text as
        // rich text would show bold letters.
        const QString folder = QString::fromStdString(config.path()) + QStringLiteral("<b>bold</b>/");
        QVERIFY(QDir().mkpath(folder + "Morvanta_inputs.txt"));
        SettingsWindows run(folder);
        // Without a sink the errors go to real message boxes, which the timer closes.
        run.Main().SettingsMessageSink = nullptr;
        run.Options().ComboBoxWhichPythonMode->setCurrentIndex(0);
        QStringList shown;
        QTimer closer;
        // Every 20 ms the active modal widget is checked. A message box found there is recorded,
        // with " [plain]" when its format is Qt::PlainText, and closed, which lets the modal call
        // that showed it return.
        QObject::connect(&closer, &QTimer::timeout, [&shown] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown << box->text() + (box->textFormat() == Qt::PlainText ? " [plain]" : "");
                box->close();
            }
        });
        closer.start(20);
        // The load shows one box for the directory, and the save shows another for the unread
        // companion. Both must be in plain text and name the folder as written.
        QVERIFY(run.Main().LoadSettings());
        QVERIFY(run.Main().SaveSettings());
        const QString unread = "Morvanta_inputs.txt: it could not be read, so it is not written over";
        QCOMPARE(shown, QStringList({"ERROR: settings could not be loaded. " + folder +
                                         "Morvanta_inputs.txt: Is a directory [plain]",
                                     "ERROR: settings could not be saved. " + folder + unread + " [plain]"}));
    }

    void aFailedWriteLeavesTheOldFileWhole()
    {
        TempFolder folder;
        const QString path = QString::fromStdString(folder.file("Morvanta_inputs.txt"));
        PutFile(path, "old\r\n");
        // A directory at the side path is in the way of the safe write, which must then fail and
        // leave the old bytes.
        QVERIFY(QDir().mkpath(SafeWriteSidePath(path)));
        QVERIFY(!WriteFileSafely(path, "new\r\n"));
        QCOMPARE(FileBytes(path), QByteArray("old\r\n"));
        QVERIFY(QDir().rmdir(SafeWriteSidePath(path)));
        // With the side path free the write succeeds, and no side file is left behind.
        QVERIFY(WriteFileSafely(path, "new\r\n"));
        QCOMPARE(FileBytes(path), QByteArray("new\r\n"));
        QVERIFY(!QFileInfo::exists(SafeWriteSidePath(path)));
        // A folder that does not exist cannot be written to.
        QVERIFY(!WriteFileSafely(QString::fromStdString(folder.file("missing/x.ini")), "x"));
    }
};

void TestSettings::goldenFilesLoadAndAreWrittenBackByteForByte()
{
    GoldenFolder golden;
    const QString& folder = golden.folder;
    SettingsWindows run(folder);
    QVERIFY(run.Main().LoadSettings());
    VerifyGoldenState(run);
    // The three files are removed before saving, so every byte compared afterwards was written by
    // this save.
    for (const char* name : GoldenFiles)
        QVERIFY(QFile::remove(folder + QLatin1String(name)));
    QVERIFY(run.Main().SaveSettings());
    QCOMPARE(run.messages, QStringList());
    VerifyGoldenFilesWritten(folder);

    // A shown column comes back at the width it had.
    run.Options().CheckBox_ShowColumn_OtherFields->setChecked(true);
    run.Main().ApplyOptions();
    QCOMPARE(run.Main().NextGrid_Results->columnWidth(7), 120);
}

void TestSettings::aUtf16CopyLoadsTheSame()
{
    GoldenFolder golden;
    const QString& folder = golden.folder;
    // The golden settings file is read as UTF-8 and rewritten as UTF-16. The bytes FF FE are the
    // little-endian byte-order mark, and the code units follow in the host's byte order, which
    // matches that mark on a little-endian host.
    const QString text = QString::fromUtf8(FileBytes(GoldenPath("morvanta.ini")));
    QByteArray utf16("\xFF\xFE", 2);
    // The length is size() * 2 bytes, since each UTF-16 code unit takes two.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    PutFile(folder + QStringLiteral("morvanta.ini"), utf16);
    SettingsWindows run(folder);
    QVERIFY(run.Main().LoadSettings());
    VerifyGoldenState(run);
    // The save must write the golden bytes, not UTF-16, so the first save converts a UTF-16 file.
    QVERIFY(run.Main().SaveSettings());
    VerifyGoldenFilesWritten(folder);
}

void TestSettings::aFreshFolderStartsWithDefaultsAndWritesThreeSections()
{
    TempFolder config;
    const QString folder = QString::fromStdString(config.path());
    SettingsWindows run(folder);
    run.Options().ComboBoxWhichPythonMode->setCurrentIndex(0);  // no embedded interpreter here
    QVERIFY(run.Main().LoadSettings());
    // With no settings file, CheckBox_FirstUse starts checked.
    QVERIFY(run.Options().CheckBox_FirstUse->isChecked());
    QVERIFY(run.Main().SaveSettings());
    QCOMPARE(run.messages, QStringList());
    // The file must hold the main, options and progress sections in that order, each after a blank
    // line, and end in a quoted placement and a blank line. Three "[" in all means no other
    // section and no bracket inside any value.
    const QByteArray ini = FileBytes(folder + "morvanta.ini");
    QVERIFY(ini.startsWith("[MainForm.rsPropSaver]\r\n"));
    const qsizetype options = ini.indexOf("\r\n\r\n[OptionsForm.rsPropSaver]\r\n");
    const qsizetype progress = ini.indexOf("\r\n\r\n[ProgressForm.rsPropSaver]\r\nFormPlacement=\"");
    QVERIFY(options > 0 && progress > options);
    QVERIFY(ini.endsWith("\"\r\n\r\n"));
    QCOMPARE(ini.count("["), 3);
    // Defaults as written: an empty list, an empty script, the threshold "0" in quotes, the cache
    // age 10080 unquoted, and an empty Python path without quotes.
    for (const char* line : {"\r\nMRUFiles.pFFiles=\r\n", "\r\nScript_Search=\r\n", "\r\nacEditScoreThreshold.Text=\"0\"\r\n",
                             "\r\nCheckBox_FirstUse.Checked=\"True\"\r\n", "\r\nacNumberEdit_WebGrab_CacheAge.Value=10080\r\n",
                             "\r\nComboBoxAfterScriptDoneProgress.ItemIndex=1\r\n", "\r\nacEditPythonExePath.Text=\r\n"})
        QVERIFY2(ini.contains(line), line);
    // FileBytes gives the same empty array for a missing file, so only the score-override
    // companion is checked for existence.
    QCOMPARE(FileBytes(folder + "Morvanta_inputs.txt"), QByteArray());
    QVERIFY(QFileInfo::exists(folder + "Morvanta_scoreoverides.txt"));
}

// The options dialog, never shown nor placed, opens centred on the main window: that
// is the place its first save writes (never Qt's 0,0, never nothing), and where it
// then opens. An older file's place of 0,0 is no place either. Once shown, the place
// it was left at is written.
void TestSettings::aDialogNeverShownWritesThePlaceItOpensAt()
{
    TempFolder config;
    const QString folder = QString::fromStdString(config.path());
    PutFile(folder + "morvanta.ini", "[OptionsForm.rsPropSaver]\r\nComboBoxWhichPythonMode.ItemIndex=0\r\n"
                                     "FormPlacement=\"0,1,-1,-1,-1,-1,0,0,640,480\"\r\n");
    // TAppWindows is used directly, not SettingsWindows, so the main form can be placed at
    // 20,150,760,560 and shown before the load.
    TAppWindows windows;
    TMainForm& form = *windows.MainForm;
    form.ConfigFolder = folder;
    form.ProductName = QStringLiteral("Morvanta");
    form.IniFileName = folder + QStringLiteral("morvanta.ini");
    QStringList messages;
    form.SettingsMessageSink = [&messages](const QString& text) { messages << text; };
    form.setGeometry(20, 150, 760, 560);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.LoadSettings());
    QVERIFY(form.SaveSettings());
    // The options section runs from its header up to the progress header, so the place line must
    // be found within it, not in another section.
    const auto optionsSection = [&folder] {
        const QByteArray ini = FileBytes(folder + "morvanta.ini");
        const qsizetype start = ini.indexOf("[OptionsForm.rsPropSaver]");
        return ini.mid(start, ini.indexOf("[ProgressForm.rsPropSaver]") - start);
    };
    // Builds the line from a rectangle, with right as left plus width and bottom as top plus
    // height. A 640 by 480 place at 80,190 gives 80,190,720,670.
    const auto placeLine = [](const QRect& place) {
        return QStringLiteral("FormPlacement=\"0,1,-1,-1,-1,-1,%1,%2,%3,%4\"")
            .arg(place.left())
            .arg(place.top())
            .arg(place.left() + place.width())
            .arg(place.top() + place.height())
            .toLatin1();
    };
    TOptionsForm& options = *windows.OptionsForm;
    // No frames here: the client areas are centred on each other.
    options.KeepRoomForTreeAndPages();
    // Centred on the 760 by 560 main window at 20,150: were the dialog 640 by 480, it would sit at
    // 20+60=80 and 150+40=190. Integer division drops the half pixel of an odd difference.
    const QRect centred(QPoint(20 + (760 - options.width()) / 2, 150 + (560 - options.height()) / 2), options.size());
    QVERIFY2(optionsSection().contains(placeLine(centred)), optionsSection().constData());

    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    QCOMPARE(options.geometry(), centred);
    // The dialog is moved by 30,20 and then hidden, and the next save must write that place, not
    // the centred one.
    options.move(options.pos() + QPoint(30, 20));
    const QRect left = options.geometry();
    options.hide();
    QVERIFY(form.SaveSettings());
    QVERIFY2(optionsSection().contains(placeLine(left)), optionsSection().constData());
    QCOMPARE(messages, QStringList());
}

// A place with no width or height, edited so, is brought onto the screen as one of the
// window's smallest size would be, and that is the place saved again.
void TestSettings::aPlaceWithoutWidthOrHeightComesOntoTheScreen()
{
    TempFolder config;
    const QString folder = QString::fromStdString(config.path());
    // The main placement has equal left and right and equal top and bottom, so it has no width or
    // height. The options placement is 640 wide but 0 high, at y 5000.
    PutFile(folder + "morvanta.ini",
            "[MainForm.rsPropSaver]\r\n"
            "FormPlacement=\"0,1,-1,-1,-1,-1,5000,100,5000,100\"\r\n"
            "[OptionsForm.rsPropSaver]\r\n"
            "ComboBoxWhichPythonMode.ItemIndex=0\r\n"
            "FormPlacement=\"0,1,-1,-1,-1,-1,100,5000,740,5000\"\r\n");
    {
        SettingsWindows run(folder);
        QVERIFY(run.Main().LoadSettings());
        QCOMPARE(run.messages, QStringList());
        const QRect screen = run.Main().screen()->availableGeometry();
        for (QWidget* window : {static_cast<QWidget*>(&run.Main()), static_cast<QWidget*>(&run.Options())}) {
            // Each window must take its minimum size and lie wholly in the available area of its
            // screen.
            QCOMPARE(window->size(), window->minimumSize());
            QVERIFY2(screen.contains(window->geometry()), qPrintable(window->objectName()));
        }
        // The place saved after being brought onto the screen must load onto the screen again.
        QVERIFY(run.Main().SaveSettings());
    }
    SettingsWindows run(folder);
    QVERIFY(run.Main().LoadSettings());
    const QRect screen = run.Main().screen()->availableGeometry();
    QVERIFY(screen.contains(run.Main().geometry()));
    QVERIFY(screen.contains(run.Options().geometry()));
}

void TestSettings::aBadValueCostsOnlyItself()
{
    TempFolder config;
    const QString folder = QString::fromStdString(config.path());
    // Each bad value fails in its own way: an index out of range, a boolean given as "maybe", a
    // negative age, a page that does not exist, a placement of three fields, and a width given as
    // text. The lowercase "true" and the unquoted 40 are good and must be used.
    PutFile(folder + "morvanta.ini",
            "[OptionsForm.rsPropSaver]\r\n"
            "ComboBox_AfterOutput.ItemIndex=99\r\n"
            "CheckBoxShowTestButton.Checked=maybe\r\n"
            "acNumberEdit_WebGrab_CacheAge.Value=-5\r\n"
            "OptionTreePageControl.ActivePage=\"TabSheetGone\"\r\n"
            "ComboBoxWhichPythonMode.ItemIndex=0\r\n"
            "CheckBoxWordwrapOutputSource.Checked=true\r\n"
            "FormPlacement=\"1,2,3\"\r\n"
            "[MainForm.rsPropSaver]\r\n"
            "NxTreeColumn_ResultGroup.Width=\"wide\"\r\n"
            "acEditScoreThreshold.Text=40\r\n");
    PutFile(folder + "Morvanta_scoreoverides.txt", "x=1\r\n");
    // The inputs companion is a directory, so it cannot be read, while the score-override one can.
    QVERIFY(QDir().mkpath(folder + "Morvanta_inputs.txt"));
    SettingsWindows run(folder);
    TempFolder logFolder;
    QVERIFY(run.Main().OperationsLog.Open(logFolder.file("OperationsLog.txt"), true));
    // Text typed before the load must stay, since the inputs companion cannot be read.
    run.Main().AdvMemoInput->setPlainText(QStringLiteral("typed"));
    QVERIFY(run.Main().LoadSettings());
    // Each value that could not be used is named, and so is the companion that could
    // not be read; the operations log keeps the same words as the message.
    const QString ini = folder + "morvanta.ini: the value of ";
    // One message holds every error. The main section's errors come before the options section's,
    // though the file has them the other way round, and the options errors do not follow the
    // file's line order. The unreadable companion comes last.
    QCOMPARE(run.messages.size(), 1);
    const QString log = QString::fromStdString(logFolder.read("OperationsLog.txt"));
    QVERIFY2(log.contains(run.messages.constFirst() + QStringLiteral("\r\n")), qPrintable(log));
    QCOMPARE(run.messages,
             QStringList{"ERROR: settings could not be loaded. " + ini +
                         "NxTreeColumn_ResultGroup.Width in [MainForm.rsPropSaver] cannot be used. " + ini +
                         "ComboBox_AfterOutput.ItemIndex in [OptionsForm.rsPropSaver] cannot be used. " + ini +
                         "acNumberEdit_WebGrab_CacheAge.Value in [OptionsForm.rsPropSaver] cannot be used. " + ini +
                         "CheckBoxShowTestButton.Checked in [OptionsForm.rsPropSaver] cannot be used. " + ini +
                         "OptionTreePageControl.ActivePage in [OptionsForm.rsPropSaver] cannot be used. " + ini +
                         "FormPlacement in [OptionsForm.rsPropSaver] cannot be used. " + folder +
                         "Morvanta_inputs.txt: Is a directory"});
    TOptionsForm& options = run.Options();
    // Each refused value leaves what the control would otherwise hold. The age is 10080, the
    // default that a fresh folder writes.
    QCOMPARE(options.ComboBox_AfterOutput->currentIndex(), 0);
    QVERIFY(options.CheckBoxShowTestButton->isChecked());
    QCOMPARE(options.acNumberEdit_WebGrab_CacheAge->text(), QStringLiteral("10080"));
    QCOMPARE(options.ComboBoxWhichPythonMode->currentIndex(), 0);
    QVERIFY(options.CheckBoxWordwrapOutputSource->isChecked());
    QCOMPARE(run.Main().acEditScoreThreshold->text(), QStringLiteral("40"));
    // The options were applied all the same, and the readable companion was read.
    QCOMPARE(run.Main().AdvMemoOutputPlaintext->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(run.Main().AdvMemo_ScoreOverides->toPlainText(), QStringLiteral("x=1"));
    QCOMPARE(run.Main().AdvMemoInput->toPlainText(), QStringLiteral("typed"));
}

void TestSettings::aFailedSaveLeavesEveryFileAsItWas()
{
    GoldenFolder golden;
    const QString& folder = golden.folder;
    SettingsWindows run(folder);
    QVERIFY(run.Main().LoadSettings());
    run.Main().AdvMemoInput->setPlainText(QStringLiteral("changed"));
    run.Main().acEditScoreThreshold->setText(QStringLiteral("99"));
    // A directory at each side path makes the safe write of every file fail.
    for (const char* name : GoldenFiles)
        QVERIFY(QDir().mkpath(SafeWriteSidePath(folder + QLatin1String(name))));
    // SaveSettings still returns true. The failure is reported in a single message, not by the
    // return value.
    QVERIFY(run.Main().SaveSettings());
    // Each file that failed is named with the reason.
    QCOMPARE(run.messages.size(), 1);
    QVERIFY(run.messages.first().startsWith(QStringLiteral("ERROR: settings could not be saved. ")));
    for (const char* name : GoldenFiles) {
        const QString side = SafeWriteSidePath(folder + QLatin1String(name));
        QVERIFY2(run.messages.first().contains(folder + QLatin1String(name) + ": " + side + " is in the way"),
                 qPrintable(run.messages.first()));
    }
    // The changed pane and threshold must not have reached any file.
    VerifyGoldenFilesWritten(folder);
}

void TestSettings::cancelRestoresTheMomentTheDialogOpened_data()
{
    QTest::addColumn<bool>("saveFails");
    QTest::newRow("saved on opening") << false;
    QTest::newRow("save on opening failed") << true;
}

void TestSettings::cancelRestoresTheMomentTheDialogOpened()
{
    QFETCH(bool, saveFails);
    GoldenFolder golden;
    const QString& folder = golden.folder;
    SettingsWindows run(folder);
    TMainForm& form = run.Main();
    TOptionsForm& options = run.Options();
    QVERIFY(form.LoadSettings());
    // The moment of opening differs from the files.
    options.CheckBoxShowTestButton->setChecked(false);
    form.AdvMemoInput->setPlainText(QStringLiteral("typed since"));
    // In the failing row the side paths are blocked, so the save made on opening fails and reports
    // one message, and Cancel must restore all the same.
    if (saveFails) {
        for (const char* name : GoldenFiles)
            QVERIFY(QDir().mkpath(SafeWriteSidePath(folder + QLatin1String(name))));
    }
    // Runs once ShowOptions has started its event loop. It applies the changes, checks that the
    // score column is hidden, and clicks Cancel. A failed QVERIFY here returns from the lambda
    // only.
    QTimer::singleShot(0, &options, [&] {
        options.CheckBox_ShowColumn_Score->setChecked(false);
        options.CheckBoxShowTestButton->setChecked(true);
        options.acNumberEdit_WebGrab_CacheAge->setText(QStringLiteral("5"));
        QTest::mouseClick(options.ButtonApply, Qt::LeftButton);
        QVERIFY(form.NextGrid_Results->isColumnHidden(4));
        QTest::mouseClick(options.ButtonCancel, Qt::LeftButton);
    });
    form.ShowOptions();
    QCOMPARE(run.messages.size(), saveFails ? 1 : 0);
    QVERIFY(!options.isVisible());
    // After Cancel each option is as it was at opening. The score column is shown again at 50, the
    // test button is unchecked as set before opening, not as in the files, and the cache age is
    // the files' 1440. The input typed since stays.
    QVERIFY(options.CheckBox_ShowColumn_Score->isChecked());
    QVERIFY(!options.CheckBoxShowTestButton->isChecked());
    QCOMPARE(options.acNumberEdit_WebGrab_CacheAge->text(), QStringLiteral("1440"));
    QVERIFY(!form.NextGrid_Results->isColumnHidden(4));
    QCOMPARE(form.NextGrid_Results->columnWidth(4), 50);
    QCOMPARE(form.AdvMemoInput->toPlainText(), QStringLiteral("typed since"));
}

void TestSettings::placementKeepsMinimisedAndTheProgressDialogTakesOnlyItsSize()
{
    TempFolder config;
    const QString folder = QString::fromStdString(config.path());
    {
        SettingsWindows run(folder);
        run.Options().ComboBoxWhichPythonMode->setCurrentIndex(0);
        QVERIFY(run.Main().LoadSettings());
        // The window is minimised after the load left it at the constructed 300,300,700,500.
        run.Main().setWindowState(Qt::WindowMinimized);
        run.windows.ProgressForm->setGeometry(5, 6, 450, 340);
        QVERIFY(run.Main().SaveSettings());
    }
    // The saved place keeps the rectangle of the normal window: 300+700=1000 and 300+500=800.
    QVERIFY(FileBytes(folder + "morvanta.ini").contains("\r\nFormPlacement=\"0,2,-1,-1,-1,-1,300,300,1000,800\"\r\n"));
    SettingsWindows run(folder);
    QVERIFY(run.Main().LoadSettings());
    QVERIFY(run.Main().windowState() & Qt::WindowMinimized);
    // The progress dialog keeps its constructed 100,110 and takes the saved 450 by 340, not the
    // saved 5,6.
    QCOMPARE(run.windows.ProgressForm->geometry(), QRect(100, 110, 450, 340));
}

// A window of two billion pixels a side would be painted for ever and never answer;
// right and bottom at the ends of the integer range must not wrap round either.
void TestSettings::aPlacementLargerThanTheScreensIsCutToThem()
{
    TempFolder config;
    const QString folder = QString::fromStdString(config.path());
    // The options placement spans the whole int range. Its right minus left would be 2147483647 +
    // 2147483648 = 4294967295, which does not fit an int.
    PutFile(folder + "morvanta.ini",
            "[MainForm.rsPropSaver]\r\n"
            "FormPlacement=\"0,1,-1,-1,-1,-1,0,0,2000000000,2000000000\"\r\n"
            "[OptionsForm.rsPropSaver]\r\n"
            "ComboBoxWhichPythonMode.ItemIndex=0\r\n"
            "FormPlacement=\"0,1,-1,-1,-1,-1,-2147483648,-2147483648,2147483647,2147483647\"\r\n"
            "[ProgressForm.rsPropSaver]\r\n"
            "FormPlacement=\"0,1,-1,-1,-1,-1,0,0,1000000,1000000\"\r\n");
    SettingsWindows run(folder);
    QVERIFY(run.Main().LoadSettings());
    QVERIFY(run.messages.isEmpty());
    // availableVirtualSize covers all screens together. Each window must fit in it and keep a
    // positive size.
    const QSize screens = run.Main().screen()->availableVirtualSize();
    for (QWidget* window : {static_cast<QWidget*>(&run.Main()), static_cast<QWidget*>(&run.Options()),
                            static_cast<QWidget*>(run.windows.ProgressForm)}) {
        QVERIFY2(window->width() <= screens.width() && window->height() <= screens.height(),
                 qPrintable(window->objectName()));
        QVERIFY(window->width() > 0 && window->height() > 0);
    }
    // The main window, asked for two billion pixels a side, is cut to exactly the virtual size.
    QCOMPARE(run.Main().size(), screens);
}

// A placement from a screen that is gone (or an edited file) opens the window on
// a screen, not where nobody can see it.
void TestSettings::aPlacementOffTheScreensComesOntoOne()
{
    TempFolder config;
    const QString folder = QString::fromStdString(config.path());
    // Both places are 700 by 500: 5700-5000 and 4500-4000 for the main window, and -2300+3000 and
    // -1500+2000 for the options.
    PutFile(folder + "morvanta.ini",
            "[MainForm.rsPropSaver]\r\n"
            "FormPlacement=\"0,1,-1,-1,-1,-1,5000,4000,5700,4500\"\r\n"
            "[OptionsForm.rsPropSaver]\r\n"
            "ComboBoxWhichPythonMode.ItemIndex=0\r\n"
            "FormPlacement=\"0,1,-1,-1,-1,-1,-3000,-2000,-2300,-1500\"\r\n");
    SettingsWindows run(folder);
    QVERIFY(run.Main().LoadSettings());
    QVERIFY(run.messages.isEmpty());
    const QRect screen = run.Main().screen()->availableGeometry();
    for (QWidget* window : {static_cast<QWidget*>(&run.Main()), static_cast<QWidget*>(&run.Options())}) {
        // The size is kept while the place moves onto the screen.
        QCOMPARE(window->size(), QSize(700, 500));
        QVERIFY2(screen.contains(window->geometry()), qPrintable(window->objectName()));
    }
}

// A number edited into the file beyond the range of what it sets counts as the end
// of that range: no value is refused for its size, none wraps round to another.
void TestSettings::numbersBeyondTheirRangeKeepTheirDirection()
{
    TempFolder config;
    const QString folder = QString::fromStdString(config.path());
    // Every number is past INT_MAX, 2147483647. The twenty-digit score width and the
    // nineteen-digit threshold are past even the 64-bit limit of 9223372036854775807.
    PutFile(folder + "morvanta.ini",
            "[MainForm.rsPropSaver]\r\n"
            "FormPlacement=\"0,1,-1,-1,-1,-1,99999999999,99999999999,199999999999,199999999999\"\r\n"
            "KludgeFixResultLabelWidth=99999999999\r\n"
            "NxTextColumn_ResultScore.Width=99999999999999999999\r\n"
            "acEditScoreThreshold.Text=9999999999999999999\r\n"
            "[OptionsForm.rsPropSaver]\r\n"
            "ComboBoxWhichPythonMode.ItemIndex=0\r\n"
            "acNumberEdit_WebGrab_CacheAge.Value=99999999999\r\n");
    SettingsWindows run(folder);
    TMainForm& form = run.Main();
    QVERIFY(form.LoadSettings());
    QCOMPARE(run.messages, QStringList());
    // The cache age is cut to INT_MAX and shown as that number.
    QCOMPARE(run.Options().acNumberEdit_WebGrab_CacheAge->text(), QStringLiteral("2147483647"));
    QCOMPARE(form.ScoreThreshold(), INT_MAX);
    QCOMPARE(form.ResultLabelWidth, INT_MAX);
    const QHeaderView* header = form.NextGrid_Results->header();
    // Column widths beyond range are cut to the header's maximum section size, not to INT_MAX.
    QCOMPARE(form.NextGrid_Results->columnWidth(4), header->maximumSectionSize());
    QCOMPARE(form.NextGrid_Results->columnWidth(2), header->maximumSectionSize());
    const QRect screen = form.screen()->availableGeometry();
    // A placement beyond range need only leave part of the window on the screen.
    QVERIFY2(screen.intersects(form.geometry()), "the window is out of reach");

    // A cache age typed past the range (the box lets ten digits through) is kept as
    // the largest, which the next start reads back.
    run.Options().acNumberEdit_WebGrab_CacheAge->setText(QStringLiteral("9999999999"));
    QVERIFY(form.SaveSettings());
    QVERIFY(FileBytes(folder + "morvanta.ini").contains("\r\nacNumberEdit_WebGrab_CacheAge.Value=2147483647\r\n"));
}

void TestSettings::theSettingsFileIsNamedAfterTheProgram()
{
    const QString given = QStringLiteral("/home/u/Documents/Corvandel/Morvanta/Morvanta.ini");
    // The folder of the given path is kept, and the name is the program's base name plus ".ini". A
    // renamed program gets renamed.ini, and the capitals of the given name do not carry over.
    QCOMPARE(SettingsFileName(given, QStringLiteral("/opt/morvanta/morvanta")),
             QStringLiteral("/home/u/Documents/Corvandel/Morvanta/morvanta.ini"));
    QCOMPARE(SettingsFileName(given, QStringLiteral("/opt/morvanta/renamed")),
             QStringLiteral("/home/u/Documents/Corvandel/Morvanta/renamed.ini"));
    QCOMPARE(SettingsBaseName(QStringLiteral("/opt/morvanta/morvanta")), QStringLiteral("morvanta.ini"));
}

// QTEST_MAIN makes the application object and runs every test slot of TestSettings.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
