#include <cstdio>
#include <cstdlib>
#include <exception>

#include <QMessageBox>

#include "AppWindows.h"
#include "DeferredIconStyle.h"
#include "FirstExposure.h"
#include "KvDescendantProcesses.h"
#include "KvNoNewProcesses.h"
#include "KvOrphanReaper.h"
#include "MainFormUnit.h"
#include "MorvantaApplication.h"
#include "OneInstance.h"
#include "ProcessMemory.h"
#include "ProgramEnd.h"
#include "ResponsivenessProbe.h"
#include "ScriptRunner.h"
#include "SessionEndSignals.h"
#include "TerminationSignals.h"

namespace {

// A second copy hands its parameters to the running one and ends before it touches
// the configuration folder or the operations log the first copy holds. When the
// running copy does not answer, the user learns which process holds the lock, on
// standard error for a terminal and in a message box for a desktop launcher.
int SayTheRunningCopyDoesNotAnswer(const TOneInstance& oneInstance)
{
    const QString message = NoAnswerMessage(QStringLiteral("Morvanta"), oneInstance.LockHolderProcessId());
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::fflush(stderr);
    TSessionEndSignals sessionEnd;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Morvanta"), message);
    QObject::connect(&sessionEnd, &TSessionEndSignals::SessionEnding, &box, &QMessageBox::reject);
    box.exec();
    return 1;
}

// What the scripts start stays below the program, or carries its mark, and ends with
// it: a script run in the embedded interpreter starts its children from the program
// itself, where no process group is ended for it, and a script may start a process in
// a session of its own. Before any thread exists: every process started from now on
// inherits the mark.
void KeepScriptProcessesBelowTheProgram()
{
    MarkDescendantProcesses();
    AdoptOrphanedDescendants();
}

// Once the windows and the preview's web engine are gone. A thread that did not end in
// time may still start processes: from here on none of its threads can, so the sweep
// leaves nothing behind, and the process exits right after it.
void EndWhatTheScriptsLeftRunning()
{
    ForbidNewProcesses();
    EndDescendantProcesses(ProgramEnd::DescendantsGraceMilliseconds, ProgramEnd::DescendantsSweepMilliseconds);
}

// The program has ended its work: its log has its end banner and what its scripts
// left running is gone. A worker thread that did not end in time may still be using
// static objects, so the process then ends without destroying them.
int EndProcess(int exitCode)
{
    if (ProgramEnd::AnyThreadLeftBehind()) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}

int RunProgram(int argc, char* argv[])
{
    // The output preview shares its graphics context with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TMorvantaApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvanta"));
    QApplication::setStyle(new TDeferredIconStyle);

    TOneInstance oneInstance(QStringLiteral("Morvanta"));
    switch (oneInstance.ClaimOrHandOver(QApplication::arguments().mid(1))) {
    case TInstanceStart::Run:
        break;
    case TInstanceStart::HandedOver:
        return 0;
    case TInstanceStart::NoAnswer:
        return SayTheRunningCopyDoesNotAnswer(oneInstance);
    }

    try {
        TAppWindows windows;
        // Signals caught before it exists wait in their pipe; the preview's web engine,
        // started later in this process, leaves the handlers alone.
        TSessionEndSignals sessionEnd;
        TMainForm* form = windows.MainForm;
        form->AttachOneInstance(&oneInstance);
        form->AttachSessionEnd(&sessionEnd);
        form->StartUpBeforeWindow();
        if (!form->ClosedDuringStartUp()) {
            CallOnFirstExposure(form, [form] {
                ReportWindowShownWhenAsked();
                ProbeResponsivenessWhenAsked();
                form->StartUpAfterWindow();
            });
            form->show();
            QApplication::exec();
        }
        // However the loop ended, the end has begun: a later start must not be told
        // this copy took its parameters.
        oneInstance.StopTakingMessages();
    } catch (const std::exception& error) {
        oneInstance.StopTakingMessages();
        app.ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        oneInstance.StopTakingMessages();
        app.ShowException(QString());
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // Before any thread exists: the allocator's settings, and what every process the
    // program starts inherits.
    KeepFreedMemoryForReuse();
    TScriptRunner::PrepareChildEnvironment();
    KeepScriptProcessesBelowTheProgram();
    int exitCode = 0;
    {
        // Caught from here until what the scripts left running has ended: a second
        // signal during the end never skips the sweep.
        const TTerminationSignals terminationSignals;
        {
            // The adopted ones are reaped as they end, not left as zombies until the
            // end; the reaper stops before the sweep lists what is left.
            const TOrphanReaper orphanReaper;
            exitCode = RunProgram(argc, argv);
        }
        EndWhatTheScriptsLeftRunning();
    }
    return EndProcess(exitCode);
}
