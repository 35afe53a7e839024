// Processes that a script leaves running end with the program, in every interpreter
// mode: a run is stopped by the session's end while its script has started a child,
// a background process that lost its parent and processes in sessions of their own;
// the program then ends as main() ends it. What the program opened for the user
// stays. A suite of its own: the end takes every process below this one.

#include <QtTest>

#include <sys/wait.h>

#include <QFile>
#include <QTimer>

#include "AdvMemo.h"
#include "AppWindows.h"
#include "ChildProgram.h"
#include "DesktopOpener.h"
#include "KvDescendantProcesses.h"
#include "MainFormUnit.h"
#include "OptionsFormUnit.h"
#include "PipelineToolsWindows.h"
#include "ScopedEnvironment.h"
#include "ScriptRunRig.h"
#include "TempFolder.h"

namespace {

// As the program does before any thread exists.
const bool kProcessesMarked = MarkDescendantProcesses();

// Reads the process ids a file lists, one a line, once the file is there.
QList<pid_t> ReadPids(const QString& path)
{
    QList<pid_t> pids;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return pids;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            pids << static_cast<pid_t>(line.trimmed().toInt());
    }
    return pids;
}

} // namespace

class TestScriptProcesses : public QObject
{
    Q_OBJECT

private slots:
    // As the program does at its start.
    void initTestCase()
    {
        QVERIFY(kProcessesMarked);
        QVERIFY(AdoptOrphanedDescendants());
    }

    void processesLeftRunningEndWithTheProgram_data() { AddInterpreterModeRows(); }
    void processesLeftRunningEndWithTheProgram()
    {
        QFETCH(int, mode);
        TempFolder temp;
        auto windows = std::make_unique<TAppWindows>();
        TMainForm* form = windows->MainForm;
        ShowOnPipelineTools(*windows, temp, mode);

        // The desktop's opener starts a program that goes on running after the opener
        // has ended, as a browser does: it is the user's, and stays.
        const QString openedFile = QString::fromStdString(temp.file("opened.txt"));
        QVERIFY(QDir().mkpath(QString::fromStdString(temp.file("bin"))));
        temp.write("bin/xdg-open", "#!/bin/sh\nsleep 100000 >/dev/null 2>&1 &\necho $! > \"$MV_OPENED_PID_FILE\"\n");
        QVERIFY(QFile::setPermissions(QString::fromStdString(temp.file("bin/xdg-open")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ScopedEnvironment environment;
        environment.set("PATH", temp.file("bin") + ":" + qEnvironmentVariable("PATH").toStdString());
        environment.set("MV_OPENED_PID_FILE", openedFile.toStdString());
        OpenOnDesktop(QStringLiteral("https://morvanta.example.org/"));
        QTRY_VERIFY_WITH_TIMEOUT(ReadPids(openedFile).size() == 1, 30000);
        const pid_t opened = ReadPids(openedFile).front();

        const QString pidFile = QString::fromStdString(temp.file("sleepers.txt"));
        form->ScriptGridFromText(ScriptKindSearch, "id=start_sleepers#&#label=Sleepers#&#opt=--pidfile " + pidFile +
                                                       "#&#enab=True");
        form->ScriptGridFromText(ScriptKindOutput, "id=format_html#&#label=HTML list#&#enab=True");
        form->AdvMemoInput->setPlainText("Apple");
        // The session ends (SIGTERM) once the script has started all of them.
        QTimer watch;
        connect(&watch, &QTimer::timeout, form, [&] {
            if (QFile::exists(pidFile)) {
                watch.stop();
                form->HandleSessionEnding();
            }
        });
        watch.start(20);
        form->ButtonDoAllClick();
        QVERIFY(form->isHidden());
        const QList<pid_t> pids = ReadPids(pidFile);
        QCOMPARE(pids.size(), 4);

        windows.reset();
        EndDescendantProcesses(1000);
        QStringList left;
        for (const pid_t pid : pids) {
            if (pid <= 0 || !WaitForProcessEnd(pid)) {
                left << QString::number(pid);
                KillLeftover(pid);
            }
        }
        const bool openedStays = !ProcessEnded(opened);
        KillLeftover(opened);
        ::waitpid(opened, nullptr, 0);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
        QVERIFY(openedStays);
    }
};

QTEST_MAIN(TestScriptProcesses)
#include "tst_scriptprocesses.moc"
