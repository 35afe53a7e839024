// Processes that a script leaves running end with the program, in every interpreter
// mode: a run is stopped by the session's end while its script has started a child
// and a background process that lost its parent; the program then ends as main()
// ends it. A suite of its own: the end takes every process below this one.

#include <QtTest>

#include <QFile>
#include <QTimer>

#include "AdvMemo.h"
#include "AppWindows.h"
#include "ChildProgram.h"
#include "KvDescendantProcesses.h"
#include "MainFormUnit.h"
#include "OptionsFormUnit.h"
#include "ScriptRunRig.h"
#include "TempFolder.h"

class TestScriptProcesses : public QObject
{
    Q_OBJECT

private slots:
    // As the program does at its start.
    void initTestCase() { QVERIFY(AdoptOrphanedDescendants()); }

    void processesLeftRunningEndWithTheProgram_data() { AddInterpreterModeRows(); }
    void processesLeftRunningEndWithTheProgram()
    {
        QFETCH(int, mode);
        TempFolder temp;
        auto windows = std::make_unique<TAppWindows>();
        TMainForm* form = windows->MainForm;
        form->ToolsFolder = QString::fromStdString(TestDataDir() + "pipeline_tools");
        form->ScriptsFolder = QString::fromStdString(ShippedScriptsFolder());
        form->ConfigFolder = QString::fromStdString(temp.path());
        form->TempFolder = QString::fromStdString(temp.file("Temp"));
        form->CacheFolder = QString::fromStdString(temp.file("Temp/Cache"));
        QDir().mkpath(form->CacheFolder);
        form->ScanToolFiles();
        windows->OptionsForm->ComboBoxWhichPythonMode->setCurrentIndex(mode);
        windows->OptionsForm->acEditPythonExePath->setText(QString::fromStdString(LinkedPythonPrefix()));
        form->ApplyPythonOptions();
        form->show();

        const QString pidFile = QString::fromStdString(temp.file("sleepers.txt"));
        form->ScriptGridFromText(ScriptKindSearch, "id=start_sleepers#&#label=Sleepers#&#opt=--pidfile " + pidFile +
                                                       "#&#enab=True");
        form->ScriptGridFromText(ScriptKindOutput, "id=format_html#&#label=HTML list#&#enab=True");
        form->AdvMemoInput->setPlainText("Apple");
        // The session ends (SIGTERM) once the script has started both.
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
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> pids = file.readAll().split('\n');
        QVERIFY(pids.size() >= 2);

        windows.reset();
        EndDescendantProcesses(1000);
        QStringList left;
        for (const QByteArray& text : pids.mid(0, 2)) {
            const auto pid = static_cast<pid_t>(text.toInt());
            if (pid <= 0 || !WaitForProcessEnd(pid)) {
                left << QString::fromLatin1(text);
                KillLeftover(pid);
            }
        }
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    }
};

QTEST_MAIN(TestScriptProcesses)
#include "tst_scriptprocesses.moc"
