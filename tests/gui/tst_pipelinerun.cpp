// Whole runs through the real windows and the test Tools folder's tiny scripts: the
// progress log with its styles, the texts the stages leave, item values that reach
// the scripts byte for byte, and a close that comes while a script runs.

#include <QtTest>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTreeWidget>

#include <functional>

#include "LongLineTextEdit.h"
#include "AdvMemo.h"
#include "AppWindows.h"
#include "EmbeddedPython.h"
#include "Main_scripting.h"
#include "MainFormUnit.h"
#include "OptionsFormUnit.h"
#include "PipelineToolsWindows.h"
#include "PythonLiteral.h"
#include "ProgressFormUnit.h"
#include "ScriptTestHosts.h"
#include "TempFolder.h"

namespace {

// The progress log, one "style|text" line per paragraph (0 normal, 6 error).
QString LogTranscript(const TProgressForm* progress)
{
    QString text;
    for (QTextBlock block = progress->RichView->document()->begin(); block.isValid(); block = block.next()) {
        const bool error = block.charFormat().foreground().color() == QColor(Qt::red) ||
                           (block.begin() != block.end() &&
                            block.begin().fragment().charFormat().foreground().color() == QColor(Qt::red));
        text += QString(error ? "6|" : "0|") + block.text() + "\n";
    }
    return text;
}

QString MaskedSeconds(QString text)
{
    static const QRegularExpression seconds(QStringLiteral("\\d+\\.\\d\\d secs"));
    return text.replace(seconds, QStringLiteral("* secs"));
}

QByteArray FromHex(const std::string& hex)
{
    return QByteArray::fromHex(QByteArray::fromStdString(hex));
}

} // namespace

class TestPipelineRun : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempFolder> temp;
    std::unique_ptr<TAppWindows> windows;
    // Where a test script says that it runs (MV_TEST_RUNNING_FILE).
    TempFolder signalFolder;
    QString running;

    TMainForm* Form() { return windows->MainForm; }

    // Fresh windows on the test Tools folder, scripts run in the given mode.
    void OpenWindows(int mode)
    {
        windows.reset();
        temp = std::make_unique<TempFolder>();
        windows = std::make_unique<TAppWindows>();
        ShowOnPipelineTools(*windows, *temp, mode);
    }

    void SetList(int kind, const QString& text) { Form()->ScriptGridFromText(kind, text); }

    void UseFullSetUp()
    {
        SetList(ScriptKindSearch, "id=search_alpha#&#label=Sites.Alpha#&#enab=True\n"
                                  "id=search_beta#&#label=Sites.Beta#&#enab=True");
        SetList(ScriptKindPostprocess, "id=mark_results#&#label=Mark results#&#enab=True");
        SetList(ScriptKindOutput, "id=format_html#&#label=HTML list#&#enab=True");
    }

    // Calls act, on the window's thread, once the script that a run starts says that it
    // runs, however long the run took to reach it; the timer stops with the run.
    void OnceTheScriptRuns(QTimer& ticker, const std::function<void()>& act)
    {
        QFile::remove(running);
        ticker.setInterval(20);
        connect(&ticker, &QTimer::timeout, Form(), [this, &ticker, act] {
            if (!QFile::exists(running))
                return;
            ticker.stop();
            act();
        });
        ticker.start();
    }

    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("python3 child") << int(PythonModeChildProcess);
        QTest::newRow("embedded") << int(PythonModeEmbedded);
    }

private slots:
    void initTestCase()
    {
        // Before any interpreter starts: each copies the environment once.
        running = QString::fromStdString(signalFolder.file("running"));
        qputenv("MV_TEST_RUNNING_FILE", QFile::encodeName(running));
    }

    void cleanup() { windows.reset(); }

    void fullRunOfThreeItems_data() { modes_data(); }
    void fullRunOfThreeItems()
    {
        QFETCH(int, mode);
        OpenWindows(mode);
        UseFullSetUp();
        Form()->AdvMemoInput->setPlainText("Apple\n# not an item\nPear\nPlum");
        Form()->ButtonDoAllClick();
        TProgressForm* progress = windows->ProgressForm;
        QCOMPARE(LogTranscript(progress), QString("0|Begins: Running...\n"
                                                  "0|Begins: Parsing input...\n"
                                                  "0|   Finished: Parsing input, 3 input items.\n"
                                                  "0|Begins: Conducting search...\n"
                                                  "0|   Finished: Conducting search.\n"
                                                  "0|Begins: Performing post-filtering..\n"
                                                  "0|   Finished: Performing post-filtering\n"
                                                  "0|Begins: Generating output..\n"
                                                  "0|   Finished: Generating output\n"
                                                  "0|   Finished: Processing.\n"));
        QCOMPARE(MaskedSeconds(progress->LabelAboveProgress->text()), QString("Done (* secs)."));
        QCOMPARE(progress->ProgressBar->value(), 100);
        QVERIFY(progress->ButtonOk->isVisible());
        QCOMPARE(Form()->NextGrid_ParsedInput->topLevelItemCount(), 3);
        // Per item: the alpha result, the shared address once, the beta result, each
        // marked by the postprocess; the first comment line survives.
        const QStringList results = Form()->ResultsText().split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(results.size(), 10);
        QCOMPARE(results.first(), QString("# results from alpha"));
        QCOMPARE(results.filter("|||post=checked").size(), 9);
        QCOMPARE(results.filter("shared.example", Qt::CaseInsensitive).size(), 3);
        const QString output = Form()->AdvMemoOutputPlaintext->toPlainText();
        QVERIFY2(output.startsWith("<ul>"), qPrintable(output));
        QVERIFY(!output.contains("OUTPUTFORMAT"));
        QCOMPARE(Form()->MainPageControl->currentWidget(), Form()->TabSheetOutputView);
        QVERIFY(!Form()->AbortFlag);
    }

    // A NUL byte in a script's output costs that byte alone: the post filter and the
    // output still get every later result, and the run ends done.
    void aNulInAScriptsOutputDropsNothingElse_data() { modes_data(); }
    void aNulInAScriptsOutputDropsNothingElse()
    {
        QFETCH(int, mode);
        OpenWindows(mode);
        UseFullSetUp();
        SetList(ScriptKindSearch, "id=search_alpha#&#label=Sites.Alpha#&#opt=--nul#&#enab=True");
        Form()->AdvMemoInput->setPlainText("Alpha\nBravo\nCharlie");
        Form()->ButtonDoAllClick();
        const QString log = LogTranscript(windows->ProgressForm);
        QVERIFY2(log.endsWith("0|   Finished: Processing.\n"), qPrintable(log));
        QCOMPARE(MaskedSeconds(windows->ProgressForm->LabelAboveProgress->text()), QString("Done (* secs)."));
        const QString results = Form()->ResultsText();
        QCOMPARE(results.split("\r\n", Qt::SkipEmptyParts).filter("|||post=checked").size(), 6);
        QVERIFY(!results.contains(QChar(0)));
        const QString output = Form()->AdvMemoOutputPlaintext->toPlainText();
        for (const QString& label : QStringList{"Alpha", "Bravo", "Charlie"}) {
            QVERIFY2(results.contains("linktitle=" + label + " on alphahidden|||"), qPrintable(results));
            QVERIFY2(output.contains(">" + label + " on alphahidden</a>"), qPrintable(output));
        }
    }

    void testButtonRunsTheFirstTwoItems()
    {
        OpenWindows(PythonModeChildProcess);
        UseFullSetUp();
        SetList(ScriptKindPreprocess, "id=split_items#&#label=Split items#&#enab=True");
        Form()->AdvMemoInput->setPlainText("Red apple : apple red\nb\nc\nd\ne");
        Form()->ButtonTestOutputClick();
        const QString log = LogTranscript(windows->ProgressForm);
        QVERIFY2(log.endsWith("0|   Finished: Processing.\n"
                              "0|      Note: Test mode enabled so only first 2 items were processed.\n"),
                 qPrintable(log));
        QCOMPARE(Form()->NextGrid_ParsedInput->topLevelItemCount(), 2);
        QCOMPARE(Form()->NextGrid_ParsedInput->topLevelItem(0)->text(2), QString("apple red"));
    }

    void bbcodeOutputIsConvertedForTheHtmlViews()
    {
        OpenWindows(PythonModeChildProcess);
        UseFullSetUp();
        SetList(ScriptKindOutput, "id=format_bbcode#&#label=BBCode list#&#enab=True");
        windows->OptionsForm->ComboBox_AfterOutput->setCurrentIndex(1);
        Form()->AdvMemoInput->setPlainText("Apple");
        Form()->ButtonDoAllClick();
        const QString plain = Form()->AdvMemoOutputPlaintext->toPlainText();
        QVERIFY2(plain.startsWith("[url=http://alpha.example/apple]Apple on alpha[/url]"), qPrintable(plain));
        const QString html = Form()->AdvMemo_OutputHtmlSource->toPlainText();
        QVERIFY2(html.startsWith("<!--Original code was in format: BBCODE-->"), qPrintable(html));
        QVERIFY2(html.contains("<p><a href=\"http://alpha.example/apple\">Apple on alpha</a></p>"), qPrintable(html));
        QCOMPARE(Form()->MainPageControl->currentWidget(), Form()->TabSheetResultGrid);
    }

    void hostileLabelsArriveByteForByte_data() { modes_data(); }
    void hostileLabelsArriveByteForByte()
    {
        QFETCH(int, mode);
        OpenWindows(mode);
        SetList(ScriptKindSearch, "id=echo_item#&#label=Echo item#&#enab=True");
        SetList(ScriptKindOutput, "id=format_html#&#label=HTML list#&#enab=True");
        const QStringList labels = {"a\" --outfile \"evil.txt", "trailing\\", "%CONFIGDIR%", "caf\xc3\xa9 & $(id)"};
        Form()->AdvMemoInput->setPlainText(labels.join("\n"));
        Form()->ButtonDoAllClick();
        QStringList arrived;
        QStringList searched;
        for (const QString& line : Form()->ResultsText().split("\r\n", Qt::SkipEmptyParts)) {
            const ResultFields fields = ParseResultLine(line.toStdString());
            arrived << QString::fromUtf8(FromHex(fields.linktitle));
            searched << QString::fromUtf8(FromHex(fields.excerpthtml));
            // --label, --search, --infile, --outfile and --pythonexe when there is one,
            // each with its value: no label adds an argument.
            const int expected = Form()->PythonExePath().isEmpty() ? 8 : 10;
            QCOMPARE(fields.other, "count=" + std::to_string(expected));
        }
        QCOMPARE(arrived, labels);
        QCOMPARE(searched, labels);
        QVERIFY(!QFile::exists(QString::fromStdString(temp->file("Temp/evil.txt"))));
        QVERIFY(!QFile::exists("evil.txt"));
    }

    // A NUL byte in a typed line costs that byte alone, also without a preprocess
    // script: every item is searched and the run ends done.
    void aNulInATypedLineCostsThatByteAlone()
    {
        OpenWindows(PythonModeChildProcess);
        SetList(ScriptKindSearch, "id=echo_item#&#label=Echo item#&#enab=True");
        SetList(ScriptKindOutput, "id=format_html#&#label=HTML list#&#enab=True");
        Form()->AdvMemoInput->setPlainText(QStringLiteral("Alpha\nNull") + QChar(0) + QStringLiteral("Byte\nCharlie"));
        Form()->ButtonDoAllClick();
        const QString log = LogTranscript(windows->ProgressForm);
        QVERIFY2(log.endsWith("0|   Finished: Processing.\n"), qPrintable(log));
        QStringList arrived;
        for (const QString& line : Form()->ResultsText().split("\r\n", Qt::SkipEmptyParts))
            arrived << QString::fromUtf8(FromHex(ParseResultLine(line.toStdString()).linktitle));
        QCOMPARE(arrived, QStringList({"Alpha", "NullByte", "Charlie"}));
    }

    // A threshold typed beyond the range of scores is higher than any score: no
    // result reaches the output, and the run says so.
    void aThresholdBeyondTheRangeLetsNoResultThrough()
    {
        OpenWindows(PythonModeChildProcess);
        UseFullSetUp();
        Form()->AdvMemoInput->setPlainText("Apple\nPear");
        Form()->acEditScoreThreshold->setText(QStringLiteral("99999999999"));
        Form()->ButtonDoAllClick();
        const QString log = LogTranscript(windows->ProgressForm);
        QVERIFY2(log.contains("6|Error: No (enabled) results selected for output.  Stopping.\n"), qPrintable(log));
        QVERIFY2(log.endsWith("6|   Aborted: Processing.\n"), qPrintable(log));
        QCOMPARE(Form()->AdvMemoOutputPlaintext->toPlainText(), QString());
    }

    void aFailingScriptStopsTheRun()
    {
        OpenWindows(PythonModeChildProcess);
        SetList(ScriptKindSearch, "id=search_alpha#&#label=Sites.Alpha#&#enab=True\n"
                                  "id=fail_search#&#label=Failing search#&#enab=True");
        SetList(ScriptKindOutput, "id=format_html#&#label=HTML list#&#enab=True");
        Form()->AdvMemoInput->setPlainText("Apple\nPear");
        Form()->ButtonDoAllClick();
        const QString log = LogTranscript(windows->ProgressForm);
        QVERIFY2(log.contains("6|Script execution error: "), qPrintable(log));
        QVERIFY2(log.endsWith("6|   Aborted: Conducting search.\n6|   Aborted: Processing.\n"), qPrintable(log));
        // One of the four searches finished before the failing one.
        QCOMPARE(windows->ProgressForm->ProgressBar->value(), 25);
        QCOMPARE(Form()->NextGrid_Results->topLevelItemCount(), 1);
        QCOMPARE(Form()->AdvMemoOutputPlaintext->toPlainText(), QString());
    }

    // The runner's own error stops the run, and the progress log still says why.
    void aScriptThatCannotStartIsReportedWithTheReason()
    {
        OpenWindows(PythonModeDirect);
        SetList(ScriptKindSearch, "id=not_executable#&#label=Not executable#&#enab=True");
        SetList(ScriptKindOutput, "id=format_html#&#label=HTML list#&#enab=True");
        Form()->AdvMemoInput->setPlainText("Apple");
        Form()->ButtonDoAllClick();
        const QString log = LogTranscript(windows->ProgressForm);
        QVERIFY2(log.contains("6|Script execution error, aborting..\n"), qPrintable(log));
        QVERIFY2(log.contains("6|Script execution error: "), qPrintable(log));
        QVERIFY2(log.contains("not_executable.py: the file is not executable."), qPrintable(log));
        QVERIFY2(log.endsWith("6|   Aborted: Conducting search.\n6|   Aborted: Processing.\n"), qPrintable(log));
    }

    // A script that ignored its abort keeps the embedded interpreter for a while; the
    // next run goes on with python3 children meanwhile instead of not starting at all.
    void aRunAfterAnEmbeddedScriptIgnoredItsAbortRunsAsChildren()
    {
        OpenWindows(PythonModeEmbedded);
        SetList(ScriptKindSearch, "id=ignore_abort#&#label=Ignores the abort#&#enab=True");
        SetList(ScriptKindOutput, "id=format_html#&#label=HTML list#&#enab=True");
        Form()->AdvMemoInput->setPlainText("Apple");
        QTimer abort;
        OnceTheScriptRuns(abort, [this] { windows->ProgressForm->ButtonAbortClick(); });
        Form()->ButtonDoAllClick();
        QVERIFY(Form()->EmbeddedPython().HeldByStuckScript());

        SetList(ScriptKindSearch, "id=search_alpha#&#label=Sites.Alpha#&#enab=True");
        Form()->ButtonDoAllClick();
        const QString log = LogTranscript(windows->ProgressForm);
        QVERIFY2(log.endsWith("0|   Finished: Processing.\n"), qPrintable(log));
        QVERIFY(Form()->AdvMemoOutputPlaintext->toPlainText().startsWith("<ul>"));
        // The held script ends by itself; the windows of the next test start afresh.
        QTRY_VERIFY_WITH_TIMEOUT(!Form()->EmbeddedPython().HeldByStuckScript(), 30000);
    }

    // A thread that a script left running keeps the interpreter from stopping at a
    // reload; a whole run meanwhile goes on with python3 children and gets its results.
    void aRunWhileTheOldInterpreterStillStopsRunsAsChildren()
    {
        OpenWindows(PythonModeEmbedded);
        UseFullSetUp();
        const std::string release = temp->file("release");
        const auto releaseTheThread = qScopeGuard([this] { temp->write("release", ""); });
        temp->write("holder.py", "import os, threading, time\n"
                                 "def hold():\n"
                                 "    while not os.path.exists(" + PythonLiteral(release) + "):\n"
                                 "        time.sleep(0.05)\n"
                                 "threading.Thread(target=hold, daemon=False).start()\n");
        std::string printed;
        QVERIFY(Form()->EmbeddedPython().RunEmbeddedScript(temp->file("holder.py"), "", printed, temp->path()));
        Form()->ReloadEmbeddedPython();
        QVERIFY(Form()->EmbeddedPython().HeldByLeftInterpreter());

        Form()->AdvMemoInput->setPlainText("Apple\nPear");
        Form()->ButtonDoAllClick();
        const QString log = LogTranscript(windows->ProgressForm);
        QVERIFY2(log.endsWith("0|   Finished: Processing.\n"), qPrintable(log));
        QVERIFY2(!Form()->ResultsText().isEmpty(), qPrintable(log));
        QVERIFY(Form()->AdvMemoOutputPlaintext->toPlainText().startsWith("<ul>"));

        temp->write("release", "");
        QTRY_VERIFY_WITH_TIMEOUT(!Form()->EmbeddedPython().HeldByLeftInterpreter(), 30000);
    }

    // A script given up on after its abort keeps writing into the output file of its
    // label; the next run of that label gets files of its own and reads its own
    // results, and the progress log says that the old script still runs.
    void aScriptGivenUpOnNeverWritesIntoALaterRun()
    {
        OpenWindows(PythonModeEmbedded);
        SetList(ScriptKindSearch, "id=stale_writer#&#label=Sites.Search#&#enab=True");
        SetList(ScriptKindOutput, "id=format_html#&#label=HTML list#&#enab=True");
        Form()->AdvMemoInput->setPlainText("Apple");
        QTimer abort;
        OnceTheScriptRuns(abort, [this] { windows->ProgressForm->ButtonAbortClick(); });
        Form()->ButtonDoAllClick();
        QVERIFY(Form()->EmbeddedPython().HeldByStuckScript());
        const QString log = LogTranscript(windows->ProgressForm);
        QVERIFY2(log.contains("6|The script 'Sites.Search' did not stop when it was aborted and is still running"),
                 qPrintable(log));

        SetList(ScriptKindSearch, "id=search_alpha#&#label=Sites.Search#&#enab=True");
        Form()->ButtonDoAllClick();
        QVERIFY(Form()->EmbeddedPython().HeldByStuckScript());
        const QString results = Form()->ResultsText();
        QVERIFY2(results.contains("linktitle=Apple on alpha") && !results.contains("stale.example"),
                 qPrintable(results));
        QVERIFY2(LogTranscript(windows->ProgressForm).endsWith("0|   Finished: Processing.\n"),
                 qPrintable(LogTranscript(windows->ProgressForm)));
        // The run's own files are gone; the label's usual ones stay for the next runs.
        const QStringList left = QDir(Form()->TempFolder).entryList({"*Sites_Search*"}, QDir::Files);
        QCOMPARE(left, QStringList({"mvq_input_Sites_Search.txt", "mvq_output_Sites_Search.txt"}));
        QTRY_VERIFY_WITH_TIMEOUT(!Form()->EmbeddedPython().HeldByStuckScript(), 30000);
    }

    void aCloseDuringARunAbortsItAndThenCloses_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("close button") << 0;
        QTest::newRow("close request") << 1;
        QTest::newRow("session end") << 2;
    }
    void aCloseDuringARunAbortsItAndThenCloses()
    {
        QFETCH(int, how);
        OpenWindows(PythonModeChildProcess);
        SetList(ScriptKindSearch, "id=search_alpha#&#label=Sites.Alpha#&#opt=--sleep 0.5#&#enab=True");
        SetList(ScriptKindOutput, "id=format_html#&#label=HTML list#&#enab=True");
        Form()->AdvMemoInput->setPlainText("Apple\nPear\nPlum");
        bool closedWhileRunning = false;
        QTimer close;
        OnceTheScriptRuns(close, [this, how, &closedWhileRunning] {
            QVERIFY(Form()->RunInProgress());
            if (how == 0)
                Form()->windowHandle()->close();  // the window manager's close: a spontaneous event
            else if (how == 1)
                Form()->HandleCloseRequest(16, 0, 0);
            else
                Form()->HandleSessionEnding();
            closedWhileRunning = Form()->isHidden();
        });
        Form()->ButtonDoAllClick();
        QVERIFY(!closedWhileRunning);
        QVERIFY(Form()->isHidden());
        const QString log = LogTranscript(windows->ProgressForm);
        QVERIFY2(log.contains("6|Aborting..\n6|   Aborted: Conducting search.\n"), qPrintable(log));
        QVERIFY(!log.contains("Generating output"));
        // The running script was stopped, no other started, and the stop is no error.
        QVERIFY2(!log.contains("Script execution error") && !log.contains("No results returned"), qPrintable(log));
        QCOMPARE(Form()->NextGrid_Results->topLevelItemCount(), 0);
    }
};

QTEST_MAIN(TestPipelineRun)
#include "tst_pipelinerun.moc"
