#pragma once

// The progress dialog's rules that need no window: the delayed-close decision, the
// texts of a phase and of the elapsed time, step arithmetic and how a log text is
// cut into paragraphs. The dialog and the main window both use them.

#include <QString>
#include <QStringList>

// Items of the options dialog's ComboBoxAfterScriptDoneProgress.
enum TAfterScriptDoneProgress : int {
    AfterScriptDoneAutoClose = 0,  // "Automatically close after a short delay"
    AfterScriptDoneWaitForOk = 1,  // "Wait for user to press OK to close it."
};

enum class TProgressCloseAction {
    Nothing,    // the dialog is not up
    WaitForOk,  // ProgressEnd: the dialog stays with Ok until the user presses it
    Close,      // CloseProgress
};

// What the delayed-close timer does when it fires.
TProgressCloseAction DecideProgressClose(bool dialogVisible, int afterScriptDoneOption,
                                         bool abortFlag, bool phaseSucceeded);

// The milliseconds between run start and run end as "%0.2f" seconds + " secs".
QString ElapsedSecondsText(qint64 milliseconds);
// "Done (" + seconds + ")." or "Interrupted (" + seconds + ").".
QString ElapsedPositionText(bool succeeded, qint64 milliseconds);

// "Begins: " + phase + "..", the log line and default header of a new phase.
QString PhaseBeginText(const QString& phaseName);
// "Please wait while scripts run: " + phase + "..", the status text of a new phase.
QString PhaseWaitStatusText(const QString& phaseName);
// "Finished: " + phase, or "Aborted: " + phase.
QString PhaseEndText(bool succeeded, const QString& phaseName);

// 100 / steps, or 1 when there are no steps.
double ProgressStepSize(int steps);
// The whole percent the bar shows for a position in percent (finished steps times the
// step size): rounded down, so the bar is full only once every step has finished. A
// run that failed shows the steps finished before the one that failed, a failure
// after the last step counting as the last step's, so it never shows a full bar.
int ProgressBarPercent(double position, double stepSize, bool runFailed);
// The step text cut to its first 160 characters.
QString ProgressPositionText(const QString& text);
// The Abort button's caption for an error text: its first line that holds more than
// blanks, cut to AbortCaptionLength characters with ".." when longer. The whole text
// goes to the log, where it scrolls.
constexpr int AbortCaptionLength = 60;
QString AbortCaptionText(const QString& text);
// A log text without its trailing line ends, as one paragraph per line.
QStringList SplitLogParagraphs(const QString& text);
