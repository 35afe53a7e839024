#include <cstdio>
#include <cstdlib>
#include <exception>

#include <QMessageBox>

#include "AppWindows.h"
#include "DeferredIconStyle.h"
#include "FirstExposure.h"
#include "KvDescendantProcesses.h"
#include "KvSupervisingParent.h"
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
// inherits the mark, and the program runs below the parent that ends them all once
// the program has ended.
void KeepScriptProcessesBelowTheProgram()
{
    MarkDescendantProcesses();
    TSupervisionLimits limits;
    limits.descendantsGraceMilliseconds = ProgramEnd::DescendantsGraceMilliseconds;
    RunBelowSupervisingParent(limits);
}

// However the loop ended, the end has begun: a later start must not be told this copy
// took its parameters, and the supervising parent watches the rest of the end.
void BeginTheEnd(TOneInstance& oneInstance)
{
    oneInstance.StopTakingMessages();
    TellSupervisingParentTheEndBegins();
}

// The program has ended its work: its log has its end banner; what its scripts left
// running is the supervising parent's to end. A worker thread that did not end in
// time may still be using static objects, so the process then ends without
// destroying them.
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
        BeginTheEnd(oneInstance);
    } catch (const std::exception& error) {
        BeginTheEnd(oneInstance);
        app.ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        BeginTheEnd(oneInstance);
        app.ShowException(QString());
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // Before any thread exists: the supervising parent, the allocator's settings, and
    // what every process the program starts inherits.
    KeepScriptProcessesBelowTheProgram();
    KeepFreedMemoryForReuse();
    TScriptRunner::PrepareChildEnvironment();
    int exitCode = 0;
    {
        // Caught from here until the program's end: a second signal during the end
        // never cuts it short.
        const TTerminationSignals terminationSignals;
        exitCode = RunProgram(argc, argv);
    }
    return EndProcess(exitCode);
}
