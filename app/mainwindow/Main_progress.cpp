// The main window's side of the progress dialog: phases, the delayed close and the
// elapsed time of a run.

#include "MainFormUnit.h"

#include <chrono>

#include <QComboBox>
#include <QTimer>

#include "Main_scripting.h"
#include "OptionsFormUnit.h"
#include "ProgressFormUnit.h"
#include "ProgressRules.h"

// The steady clock never goes back when the system clock is set, so the difference ShowElapsed
// takes between RunEndClock and RunStartClock cannot turn negative from a clock change.
qint64 SteadyClockMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TMainForm::RequestAbort()
{
    AbortFlag = true;
    // A script that runs now is stopped too; the flag alone only holds the next one.
    if (Scripting)
        Scripting->Runner().AbortRun();
}

void TMainForm::ClearAbort()
{
    AbortFlag = false;
}

void TMainForm::MarkRunStart()
{
    RunStartClock = SteadyClockMilliseconds();
}

void TMainForm::MarkRunEnd()
{
    RunEndClock = SteadyClockMilliseconds();
}

void TMainForm::BeginPhase(const QString& phaseName, bool standalone, const QString& headerText)
{
    // A close armed by an earlier EndPhase must not fire while the new phase runs, so its timer is
    // stopped first.
    TimerDelayedProgressClose->stop();
    // A phase that begins inside another keeps the windows the first one disabled.
    if (!DisabledWindows.has_value())
        DisabledWindows = DisableTaskWindows(ProgressForm);
    ProgressForm->ProgressBegin(standalone);
    CurrentPhase = phaseName;
    SetStatus(PhaseWaitStatusText(phaseName));
    ProgressForm->ProgressAddLine(PhaseBeginText(phaseName), TProgressForm::StyleNormal);
    // An empty header falls back to the same begin text as the progress line above.
    ProgressForm->ProgressHeader(headerText.isEmpty() ? PhaseBeginText(phaseName) : headerText);
}

void TMainForm::EndPhase(bool succeeded, const QString& phaseName, bool standalone)
{
    // An empty name keeps the name BeginPhase stored, so the end text names the phase that began.
    if (!phaseName.isEmpty())
        CurrentPhase = phaseName;
    const QString text = PhaseEndText(succeeded, CurrentPhase);
    SetStatus(text);
    ProgressForm->ProgressAddLine(QStringLiteral("   ") + text,
                                  succeeded ? TProgressForm::StyleNormal : TProgressForm::StyleError);
    ProgressForm->ProgressHeader(text);
    // Only arms the close; the decision is taken later from the timer, after PhaseSucceeded below
    // has been set.
    ArmProgressClose(standalone);
    PhaseSucceeded = succeeded;
    ClearAbort();
}

void TMainForm::ArmProgressClose(bool standalone)
{
    TimerDelayedProgressClose->start();
    // A standalone phase calls ProgressEnd at once; a nested one leaves the dialog to
    // ProgressCloseDue.
    if (standalone)
        ProgressForm->ProgressEnd();
}

void TMainForm::TimerDelayedProgressCloseTimer()
{
    // Stopped first so the handler runs once per arming.
    TimerDelayedProgressClose->stop();
    ProgressCloseDue();
}

void TMainForm::ProgressCloseDue()
{
    TimerDelayedProgressClose->stop();
    // Without the options dialog the wait-for-OK choice is used.
    const int option = OptionsForm != nullptr ? OptionsForm->ComboBoxAfterScriptDoneProgress->currentIndex()
                                              : int(AfterScriptDoneWaitForOk);
    // The action comes from the dialog's visibility, the after-script option, the abort flag and
    // the last phase's result.
    switch (DecideProgressClose(ProgressForm->isVisible(), option, AbortFlag, PhaseSucceeded)) {
    case TProgressCloseAction::Nothing:
        break;
    case TProgressCloseAction::WaitForOk:
        ProgressForm->ProgressEnd();
        break;
    case TProgressCloseAction::Close:
        CloseProgress();
        break;
    }
}

void TMainForm::CloseProgress()
{
    // Re-enables the windows the first BeginPhase disabled and resets the optional, so the next
    // run's first phase disables them again.
    if (DisabledWindows.has_value()) {
        EnableTaskWindows(*DisabledWindows);
        DisabledWindows.reset();
    }
    if (ProgressForm->isVisible())
        ProgressForm->close();
    ClearAbort();
}

void TMainForm::ShowElapsed(bool succeeded)
{
    MarkRunEnd();
    // Both marks are steady-clock milliseconds, so elapsed is in milliseconds.
    const qint64 elapsed = RunEndClock - RunStartClock;
    // Position -1 is passed together with the elapsed-time text.
    ProgressForm->ProgressSetPosition(-1, ElapsedPositionText(succeeded, elapsed));
    if (!succeeded)
        ProgressForm->HideProgressValue();
}
