// Scripts run for real: a python3 child (mode 0), the embedded interpreter (mode 1) and
// the script file itself (mode 2), through the process runner the main window uses.

#include <QtTest>

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>

#include "ProgramEnd.h"
#include "PythonLiteral.h"
#include "ScriptRunRig.h"
#include "TempFolder.h"
#include "Ttoolfilemanager.h"

namespace {

std::string ToolText(const std::string& id, const std::string& script)
{
    return "@id=" + id + "\n@label=" + id + "\n@type=search\n@commandlineapp=" + TestDataDir() + "scripts/" + script +
           "\n@\n";
}

QStringList ArgumentsWritten(const std::string& output)
{
    const std::string marker = "args=";
    const size_t at = output.find(marker);
    const size_t end = output.find("\r\n", at);
    if (at == std::string::npos || end == std::string::npos)
        return {};
    const QByteArray json = QByteArray::fromStdString(output.substr(at + marker.size(), end - at - marker.size()));
    QStringList arguments;
    for (const QJsonValue& value : QJsonDocument::fromJson(json).array())
        arguments << value.toString();
    return arguments;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

class TestScriptRuns : public QObject
{
    Q_OBJECT

private:
    TempFolder temp;
    TKvFileToolManager catalogue;
    std::unique_ptr<ScriptRunRig> rig;

    void UseMode(int mode)
    {
        rig->UseMode(mode, {temp.file("Temp"), temp.file("Tools"), temp.path(), temp.file("Temp/Cache")});
    }

    bool Run(const std::string& id, std::string& output, const std::string& itemArguments = "")
    {
        return rig->scripts->RunScriptEntry(1, "first line\r\nsecond line", output, id, "Run " + id, "",
                                            itemArguments);
    }

    std::string LastError() const { return rig->LastError(); }

    // The error a run of the script reports; a run that succeeds or leaves output has none.
    std::string ErrorOfFailingRun(const std::string& id)
    {
        std::string output = "stale";
        const bool succeeded = Run(id, output);
        return succeeded || !output.empty() ? std::string() : LastError();
    }

    struct AbortedRun {
        bool succeeded = true;
        qint64 abortToEnd = -1; // milliseconds from the abort to the run's end
    };

    // When a run's stop comes: on the tenth tick of a 20 ms timer, or on the first tick
    // after the script said that it runs (it creates the file MV_TEST_RUNNING_FILE
    // names), however long its interpreter took to start.
    enum class StopWhen { TenthTick, ScriptRuns };

    // Runs the script and aborts it, as the progress dialog's Abort does, once it runs:
    // the run ends only if the interface answers meanwhile.
    AbortedRun RunAndAbort(const std::string& id)
    {
        return RunAndStop(*rig, id, [this] { rig->scripts->AbortRun(); }, StopWhen::ScriptRuns);
    }

    // Runs the script on a rig and calls stop when asked, on a tick of a 20 ms timer;
    // a minute later, stop comes again, for a run that lost the first.
    AbortedRun RunAndStop(ScriptRunRig& on, const std::string& id, const std::function<void()>& stop,
                          StopWhen when)
    {
        AbortedRun run;
        QElapsedTimer clock;
        qint64 abortedAt = -1;
        int ticks = 0;
        const QString running = QString::fromStdString(temp.file("running"));
        QFile::remove(running);
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] {
            ++ticks;
            const bool now = when == StopWhen::TenthTick ? ticks == 10 : QFile::exists(running);
            if (now && abortedAt < 0) {
                abortedAt = clock.elapsed();
                stop();
            }
        });
        QTimer again;
        again.setSingleShot(true);
        connect(&again, &QTimer::timeout, stop);
        clock.start();
        ticker.start(20);
        again.start(60000);
        std::string output;
        run.succeeded = on.scripts->RunScriptEntry(1, "first line\r\nsecond line", output, id, "Run " + id, "", "");
        if (abortedAt >= 0)
            run.abortToEnd = clock.elapsed() - abortedAt;
        return run;
    }

    // A rig of a test's own, in the embedded mode, for what leaves its interpreter
    // unusable to the next test. The process holds one interpreter at a time: the
    // shared rig's is stopped first.
    std::unique_ptr<ScriptRunRig> OwnEmbeddedRig()
    {
        rig->embedded->SetEmbeddedPythonEnabled(false);
        auto own = std::make_unique<ScriptRunRig>(catalogue);
        own->UseMode(PythonModeEmbedded, {temp.file("Temp"), temp.file("Tools"), temp.path(), temp.file("Temp/Cache")});
        return own;
    }

    int CountLogged(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : rig->host.log)
            count += Contains(line, text) ? 1 : 0;
        return count;
    }

    void modes_data() { AddInterpreterModeRows(); }

private slots:
    void initTestCase()
    {
        QDir().mkpath(QString::fromStdString(temp.file("Temp")));
        // Before any interpreter starts: each copies the environment once.
        qputenv("MV_TEST_RELEASE_FILE", QFile::encodeName(QString::fromStdString(temp.file("release"))));
        qputenv("MV_TEST_RUNNING_FILE", QFile::encodeName(QString::fromStdString(temp.file("running"))));
        temp.write("tools/t.tool", ToolText("echo", "echo_args.py") + ToolText("fail", "fail_exit.py") +
                                       ToolText("toolerror", "tool_error.py") + ToolText("raise", "raise_error.py") +
                                       ToolText("print", "print_lines.py") + ToolText("hang", "hang_forever.py") +
                                       ToolText("ignore", "ignore_abort.py") + ToolText("habits", "console_habits.py") +
                                       ToolText("loud", "loud_fail.py") + ToolText("leave", "leave_thread.py") +
                                       ToolText("hardexit", "hard_exit.py") + ToolText("fork", "fork_child.py") +
                                       ToolText("ignoreuntil", "ignore_abort_until_released.py") +
                                       "@id=missing\n@commandlineapp=" + temp.file("nowhere/gone.py") + "\n");
        catalogue.ToolFiles.SetFilePatterns("*.tool", false, true);
        catalogue.ToolFiles.SetSearchFolders(temp.file("tools"));
        catalogue.ReloadTools();
        rig = std::make_unique<ScriptRunRig>(catalogue);
    }

    void cleanupTestCase() { rig.reset(); }

    void hostileItemValuesArriveUnchanged_data() { modes_data(); }
    void hostileItemValuesArriveUnchanged()
    {
        QFETCH(int, mode);
        UseMode(mode);
        const std::string label = "a\" --outfile \"evil.txt";
        const std::string search = "%CONFIGDIR% $(id) `id` \\\" caf\xc3\xa9";
        std::string output;
        QVERIFY2(Run("echo", output, ItemArguments(label, search, rig->host.pythonExe)), LastError().c_str());
        const QStringList arguments = ArgumentsWritten(output);
        const qsizetype at = arguments.indexOf("--label");
        QVERIFY(at >= 0);
        QCOMPARE(arguments.value(at + 1), QString::fromStdString(label));
        QCOMPARE(arguments.value(at + 2), QString("--search"));
        QCOMPARE(arguments.value(at + 3), QString::fromStdString(search));
        QCOMPARE(arguments.value(arguments.indexOf("--outfile") + 1),
                 QString::fromStdString(temp.file("Temp/mvq_output_Run_echo.txt")));
        QVERIFY(!QFile::exists(QString::fromStdString(temp.file("Temp/evil.txt"))));
        QVERIFY(Contains(output, "input=\"first line\\r\\nsecond line\""));
    }

    void printedOutputIsCapturedAndResultsRead_data() { modes_data(); }
    void printedOutputIsCapturedAndResultsRead()
    {
        QFETCH(int, mode);
        UseMode(mode);
        std::string output;
        QVERIFY2(Run("print", output), LastError().c_str());
        QCOMPARE(output, std::string("label=x|||url=http://127.0.0.1/y\r\n"));
        const std::string captured = rig->scripts->CapturedOutput();
        QVERIFY2(Contains(captured, "first") && Contains(captured, "second") && Contains(captured, "tail without end"),
                 captured.c_str());
    }

    void failingExitIsReportedWithItsOutput_data() { modes_data(); }
    void failingExitIsReportedWithItsOutput()
    {
        QFETCH(int, mode);
        UseMode(mode);
        std::string output = "stale";
        QVERIFY(!Run("fail", output));
        QCOMPARE(output, std::string());
        const std::string error = LastError();
        QVERIFY2(Contains(error, "Script execution error: Script failed to execute ("), error.c_str());
        QVERIFY2(Contains(error, "OUTPUT/ERRORS FROM SCRIPT:\r\n----------------------------------------\r\n"),
                 error.c_str());
        QVERIFY2(Contains(error, "going to fail"), error.c_str());
        QVERIFY2(Contains(error, ".\r\nStopping.."), error.c_str());
    }

    void toolErrorFailsTheRun_data() { modes_data(); }
    void toolErrorFailsTheRun()
    {
        QFETCH(int, mode);
        UseMode(mode);
        const std::string error = ErrorOfFailingRun("toolerror");
        QVERIFY2(Contains(error, "printed before the error"), error.c_str());
        QVERIFY2(Contains(error, "SCRIPT REPORTS FATAL ERROR: Site not reachable\r\nsecond line\r\n"), error.c_str());
    }

    void raisingScriptFailsAndTheNextRunWorks_data() { modes_data(); }
    void raisingScriptFailsAndTheNextRunWorks()
    {
        QFETCH(int, mode);
        UseMode(mode);
        const int startsBefore = rig->embeddedHost.CountLogged("Initializing embedded Python (");
        std::string output;
        QVERIFY(!Run("raise", output));
        const std::string error = LastError();
        QVERIFY2(Contains(error, "ValueError: boom from script"), error.c_str());
        QVERIFY2(Run("echo", output), LastError().c_str());
        if (mode == PythonModeEmbedded) {
            QVERIFY(rig->embeddedHost.CountLogged("Initializing embedded Python (") > startsBefore);
            QVERIFY(!rig->embedded->NeedsReinitialise());
        }
    }

    void abortEndsAHungScriptWhileTheWindowsAnswer_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<std::string>("script");
        for (const auto& [name, mode] : {std::pair{"python3 child", int(PythonModeChildProcess)},
                                         std::pair{"embedded", int(PythonModeEmbedded)},
                                         std::pair{"direct start", int(PythonModeDirect)}}) {
            QTest::addRow("%s, never ends", name) << mode << std::string("hang");
            QTest::addRow("%s, ignores the abort", name) << mode << std::string("ignore");
        }
    }
    void abortEndsAHungScriptWhileTheWindowsAnswer()
    {
        QFETCH(int, mode);
        QFETCH(std::string, script);
        UseMode(mode);
        const AbortedRun run = RunAndAbort(script);
        QVERIFY(!run.succeeded);
        // Neither script ends by itself: the stop grace ends the run (within about two
        // seconds; the limit leaves room for a loaded machine).
        QVERIFY2(run.abortToEnd >= 0 && run.abortToEnd < 30000, qPrintable(QString::number(run.abortToEnd)));

        std::string output;
        QVERIFY2(Run("echo", output), LastError().c_str());
        QVERIFY(Contains(output, "input="));
        if (mode == PythonModeEmbedded && script == "ignore") {
            QVERIFY(rig->embeddedHost.Logged("The script did not stop when it was aborted"));
            // Meanwhile scripts run as children; once the script ends, embedded again.
            QCOMPARE(CountLogged("held by an aborted script"), 1);
            QTRY_VERIFY_WITH_TIMEOUT(!rig->embedded->HeldByStuckScript(), 30000);
            const int embeddedRuns = CountLogged("Embedded execution of");
            QVERIFY2(Run("echo", output), LastError().c_str());
            QCOMPARE(CountLogged("Embedded execution of"), embeddedRuns + 1);
        }
    }

    // A failed script left a thread running (not a daemon), so the restart before the
    // next run cannot stop the interpreter. The window answers while the restart waits;
    // what its events ask of the interpreter finds it off, and an abort ends the wait
    // without running the script. Later runs go to python3 children until the thread
    // ends, and then run embedded again.
    void aThreadLeftRunningSendsScriptsToChildrenUntilItEnds()
    {
        UseMode(PythonModeEmbedded);
        const QString release = QString::fromStdString(temp.file("release"));
        const auto releaseTheThread = qScopeGuard([&release] {
            QFile released(release);
            released.open(QIODevice::WriteOnly);
        });
        std::string output;
        QVERIFY(!Run("leave", output));
        QVERIFY(rig->embedded->NeedsReinitialise());
        const int startsBefore = rig->embeddedHost.CountLogged("Initializing embedded Python (");

        // A second into the restart, the old interpreter's stop is still waited for.
        int ticks = 0;
        bool askedDuringTheStop = false;
        bool enabledDuringTheStop = true;
        bool ranDuringTheStop = true;
        QElapsedTimer clock;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] {
            ++ticks;
            if (askedDuringTheStop || clock.elapsed() < 1000)
                return;
            askedDuringTheStop = true;
            enabledDuringTheStop = rig->embedded->IsEnabled();
            std::string reentrantOutput;
            ranDuringTheStop = rig->embedded->RunEmbeddedScript(TestDataDir() + "scripts/echo_args.py", "",
                                                                 reentrantOutput);
            rig->scripts->AbortRun();
        });
        clock.start();
        ticker.start(20);
        QVERIFY(!Run("echo", output));
        ticker.stop();
        QVERIFY2(ticks > 10, qPrintable(QString::number(ticks))); // the stop's wait let events through
        QVERIFY(askedDuringTheStop);
        QVERIFY(!enabledDuringTheStop);
        QVERIFY(!ranDuringTheStop);
        QVERIFY(rig->embeddedHost.Logged("The embedded Python interpreter did not stop in time"));
        // Aborted: no fresh start was tried after the stop.
        QCOMPARE(rig->embeddedHost.CountLogged("Initializing embedded Python ("), startsBefore);
        QVERIFY(rig->embedded->HeldByLeftInterpreter());

        QVERIFY2(Run("echo", output), LastError().c_str());
        QVERIFY(Contains(output, "input="));
        QCOMPARE(CountLogged("The embedded Python interpreter has not stopped yet; running"), 1);

        QFile released(release);
        QVERIFY(released.open(QIODevice::WriteOnly));
        released.close();
        QTRY_VERIFY_WITH_TIMEOUT(!rig->embedded->HeldByLeftInterpreter(), 30000);
        const int embeddedRuns = CountLogged("Embedded execution of");
        QVERIFY2(Run("echo", output), LastError().c_str());
        QCOMPARE(CountLogged("Embedded execution of"), embeddedRuns + 1);
    }

    // Reload after an abort gave a script up says why it cannot reload while the script
    // still runs, and reloads once it has ended, saying so.
    void reloadAfterAnAbandonedScriptSaysWhatItDid()
    {
        UseMode(PythonModeEmbedded);
        const QString release = QString::fromStdString(temp.file("release"));
        QFile::remove(release);
        const auto releaseTheScript = qScopeGuard([&release] {
            QFile released(release);
            released.open(QIODevice::WriteOnly);
        });
        QVERIFY(!RunAndAbort("ignoreuntil").succeeded);
        QVERIFY(rig->embedded->HeldByStuckScript());

        rig->embedded->ReloadEmbeddedPython();
        const std::string notReloaded = "The embedded Python engine/scripts could not be reloaded. The embedded Python "
                                        "interpreter is still held by a script that did not stop when it was aborted.";
        QVERIFY(!rig->embeddedHost.status.empty());
        QVERIFY2(Contains(rig->embeddedHost.status.back(), notReloaded), rig->embeddedHost.status.back().c_str());
        QVERIFY(rig->embeddedHost.Logged(notReloaded));

        QFile released(release);
        QVERIFY(released.open(QIODevice::WriteOnly));
        released.close();
        QTRY_VERIFY_WITH_TIMEOUT(!rig->embedded->HeldByStuckScript(), 30000);
        rig->embedded->ReloadEmbeddedPython();
        QCOMPARE(rig->embeddedHost.status.back(), std::string("The embedded Python engine/scripts has been reloaded."));
        QVERIFY(rig->embeddedHost.Logged("The embedded Python engine/scripts has been reloaded."));
        QVERIFY(rig->embedded->IsEnabled());
    }

    // A run started from the window while a reload waits for the old interpreter's stop
    // (a thread that a script left running holds it) cannot wait for that stop, which
    // waits below it: its script runs as a python3 child and succeeds.
    void aRunDuringTheInterpretersStopRunsAsAChild()
    {
        UseMode(PythonModeEmbedded);
        const QString release = QString::fromStdString(temp.file("release"));
        QFile::remove(release);
        const auto releaseTheThread = qScopeGuard([&release] {
            QFile released(release);
            released.open(QIODevice::WriteOnly);
        });
        std::string output;
        QVERIFY(!Run("leave", output));

        bool ranDuringTheStop = false;
        bool succeeded = false;
        std::string ranOutput;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] {
            if (ranDuringTheStop || !rig->embedded->Stopping())
                return;
            ranDuringTheStop = true;
            succeeded = Run("echo", ranOutput);
        });
        ticker.start(20);
        rig->embedded->ReloadEmbeddedPython();
        ticker.stop();
        QVERIFY(ranDuringTheStop);
        QVERIFY2(succeeded, LastError().c_str());
        QVERIFY(Contains(ranOutput, "input="));
        QCOMPARE(CountLogged("The embedded Python interpreter is stopping; running"), 1);

        QFile released(release);
        QVERIFY(released.open(QIODevice::WriteOnly));
        released.close();
        QTRY_VERIFY_WITH_TIMEOUT(!rig->embedded->HeldByLeftInterpreter(), 30000);
    }

    // A reload asked for again while the first still stops the interpreter (its module
    // is slow to "DeInitialize") is that same reload: only the first says what was
    // done, once it has been done.
    void aSecondReloadDuringTheFirstSaysNothingOfItsOwn()
    {
        const std::string began = temp.file("deinit_began");
        const std::string go = temp.file("deinit_go");
        QFile::remove(QString::fromStdString(began));
        QFile::remove(QString::fromStdString(go));
        QFile shipped(QString::fromStdString(ShippedScriptsFolder() + "/mvqembedder.py"));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        temp.write("slowdeinit/mvqembedder.py",
                   shipped.readAll().toStdString() +
                       "\n\nimport os as _test_os, time as _test_time\n"
                       "_test_communicate = MvqGlobalCi_Communicate\n"
                       "def MvqGlobalCi_Communicate(command, argument):\n"
                       "    if command == 'DeInitialize':\n"
                       "        open(" + PythonLiteral(began) + ", 'w').close()\n"
                       "        end = _test_time.monotonic() + 3\n"
                       "        while not _test_os.path.exists(" + PythonLiteral(go) + ") and _test_time.monotonic() < end:\n"
                       "            _test_time.sleep(0.02)\n"
                       "    return _test_communicate(command, argument)\n");
        const std::unique_ptr<ScriptRunRig> own = OwnEmbeddedRig();
        own->embeddedHost.scriptsFolder = temp.file("slowdeinit");
        QVERIFY(own->embedded->SetEmbeddedPythonEnabled(true));

        bool askedAgain = false;
        std::vector<std::string> statusAfterTheSecond;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] {
            if (askedAgain || !QFile::exists(QString::fromStdString(began)))
                return;
            askedAgain = true;
            own->embedded->ReloadEmbeddedPython();
            statusAfterTheSecond = own->embeddedHost.status;
            temp.write("deinit_go", "");
        });
        ticker.start(20);
        own->embedded->ReloadEmbeddedPython();
        ticker.stop();
        QVERIFY(askedAgain);
        QVERIFY(statusAfterTheSecond.empty());
        QCOMPARE(own->embeddedHost.status.size(), size_t(1));
        QCOMPARE(own->embeddedHost.status[0], std::string("The embedded Python engine/scripts has been reloaded."));
        QCOMPARE(own->embeddedHost.CountLogged("The embedded Python engine/scripts"), 1);
        QCOMPARE(own->embeddedHost.CountLogged("Initializing embedded Python ("), 2);
        QVERIFY(own->embedded->IsEnabled());
    }

    // A close during a script that ignores its interruption gives the script up: the
    // program's end then counts it as a thread left behind.
    void aScriptThatIgnoresTheCloseIsAThreadLeftBehind()
    {
        const QString release = QString::fromStdString(temp.file("release"));
        QFile::remove(release);
        const auto releaseTheScript = qScopeGuard([&release] {
            QFile released(release);
            released.open(QIODevice::WriteOnly);
        });
        const std::unique_ptr<ScriptRunRig> own = OwnEmbeddedRig();
        TScriptRunner& scripts = *own->scripts;
        TEmbeddedPython& embedded = *own->embedded;
        QVERIFY(!ProgramEnd::AnyThreadLeftBehind());
        // As the window's close does (ShutDownScripting).
        const AbortedRun run = RunAndStop(
            *own, "ignoreuntil",
            [&] {
                scripts.AbortRunWithin(ProgramEnd::ScriptStopMilliseconds);
                embedded.SwitchOffForProgramEnd(ProgramEnd::InterpreterStopMilliseconds);
            },
            StopWhen::ScriptRuns);
        QVERIFY(!run.succeeded);
        QVERIFY(own->embeddedHost.Logged("The script did not stop when it was aborted"));
        QVERIFY(ProgramEnd::AnyThreadLeftBehind());

        // Once the script has ended, its interpreter stops, before the next test starts one.
        QFile released(release);
        QVERIFY(released.open(QIODevice::WriteOnly));
        released.close();
        QTRY_VERIFY_WITH_TIMEOUT(!embedded.HeldByStuckScript() && !embedded.HeldByLeftInterpreter(), 30000);
    }

    // An abort pressed while the interpreter still starts (its module's import is slow)
    // is kept: the run ends without waiting for the start, which goes on, and the
    // script never runs.
    void anAbortDuringTheInterpretersStartIsKept()
    {
        const std::unique_ptr<ScriptRunRig> own = OwnEmbeddedRig();
        QFile shipped(QString::fromStdString(ShippedScriptsFolder() + "/mvqembedder.py"));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        temp.write("slowmodule/mvqembedder.py", "import time\ntime.sleep(1.5)\n" + shipped.readAll().toStdString());
        own->embeddedHost.scriptsFolder = temp.file("slowmodule");
        TScriptRunner& scripts = *own->scripts;
        const AbortedRun run = RunAndStop(*own, "hang", [&scripts] { scripts.AbortRun(); }, StopWhen::TenthTick);
        QVERIFY(!run.succeeded);
        // Within the start's time and the stop grace; the second abort, a minute later,
        // would end a run that lost the first.
        QVERIFY2(run.abortToEnd >= 0 && run.abortToEnd < 30000, qPrintable(QString::number(run.abortToEnd)));
        QTRY_VERIFY_WITH_TIMEOUT(!own->embedded->StartPending(), 30000);
        QVERIFY(own->embedded->IsEnabled());
        QVERIFY(!own->embeddedHost.Logged("The script did not stop when it was aborted"));
    }

    void consoleHabitsWorkInEveryMode_data() { modes_data(); }
    void consoleHabitsWorkInEveryMode()
    {
        QFETCH(int, mode);
        UseMode(mode);
        const QString relative = QString::fromStdString(temp.file("Temp/relative_habits.txt"));
        QFile::remove(relative);
        const QString ownFolder = QDir::currentPath();
        std::string output;
        QVERIFY2(Run("habits", output), LastError().c_str());
        QCOMPARE(output, std::string("label=habits|||url=http://127.0.0.1/h\r\n"));
        const std::string captured = rig->scripts->CapturedOutput();
        QVERIFY2(Contains(captured, "bytes through the buffer caf\xc3\xa9") && Contains(captured, "encoding=utf8"),
                 captured.c_str());
        QVERIFY(QFile::exists(relative));
        QCOMPARE(QDir::currentPath(), ownFolder);
    }

    void runawayOutputIsCutToItsHeadAndTail_data() { modes_data(); }
    void runawayOutputIsCutToItsHeadAndTail()
    {
        QFETCH(int, mode);
        UseMode(mode);
        const std::string error = ErrorOfFailingRun("loud");
        QVERIFY2(error.size() < 300 * 1024, qPrintable(QString::number(error.size())));
        QVERIFY(Contains(error, "loud start") && Contains(error, "loud end"));
        QVERIFY(Contains(error, " bytes of output left out ...]"));
        for (const std::string& entry : rig->host.log)
            QVERIFY2(entry.size() < 300 * 1024, qPrintable(QString::number(entry.size())));
        std::string output;
        QVERIFY2(Run("echo", output), LastError().c_str());
    }

    // os._exit inside the embedded interpreter would end the whole program, unsaved
    // project and all; there it ends the script with its code, as a child's exit does.
    void hardExitEndsOnlyTheScript_data() { modes_data(); }
    void hardExitEndsOnlyTheScript()
    {
        QFETCH(int, mode);
        UseMode(mode);
        std::string output;
        QVERIFY(!Run("hardexit", output, "--code 3"));
        QCOMPARE(output, std::string());
        QVERIFY2(Run("hardexit", output, "--code 0"), LastError().c_str());
        QCOMPARE(output, std::string("label=hard|||url=http://127.0.0.1/hard\r\n"));
    }

    // A copy the script forks ends where the script ends; in the embedded interpreter
    // it would otherwise go on as a second, windowless copy of the program.
    void aForkedCopyEndsWithTheScript_data() { modes_data(); }
    void aForkedCopyEndsWithTheScript()
    {
        QFETCH(int, mode);
        UseMode(mode);
        std::string output;
        QVERIFY2(Run("fork", output), LastError().c_str());
        QCOMPARE(output, std::string("label=fork|||url=http://127.0.0.1/fork|||child=0\r\n"));
    }

    void missingProgram_data() { modes_data(); }
    void missingProgram()
    {
        QFETCH(int, mode);
        UseMode(mode);
        std::string output;
        QVERIFY(!Run("missing", output));
        const std::string error = LastError();
        if (mode == PythonModeDirect) {
            // Nothing starts; the runner says why, naming the program.
            QVERIFY2(Contains(error, "gone.py"), error.c_str());
            QVERIFY2(!Contains(error, "Script failed to execute"), error.c_str());
        } else {
            QVERIFY2(Contains(error, "Script failed to execute ("), error.c_str());
        }
    }
};

QTEST_MAIN(TestScriptRuns)
#include "tst_scriptruns.moc"
