#pragma once

#include <QDialog>
#include <QElapsedTimer>

class QFrame;
class QTimer;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class TLongLineTextEdit;

// The dialog that shows a run's phases, its styled log, the current step and the
// buttons Abort and Ok. The main window drives it through the public operations and
// hears about its buttons through the two signals.
//
// Create it with the main window as parent: it is centred on it, and closing the
// dialog brings the main window to the front. While a run holds the other windows
// (DisableTaskWindows in TaskWindows.h) Esc and the window manager's close do
// nothing; CloseProgress enables the windows again first and then calls close(),
// which hides the dialog and runs FormClose.
class TProgressForm : public QDialog
{
    Q_OBJECT

public:
    // The text styles callers pass with a log line.
    enum TLogStyle : int {
        StyleNormal = 0,
        StyleHeading = 1,
        StyleSubheading = 2,
        StyleKeywords = 3,
        StyleJump1 = 4,
        StyleJump2 = 5,
        StyleError = 6,
        StyleReference = 7,
        StyleHighlight = 8,
    };

    explicit TProgressForm(QWidget* parent = nullptr);

    QLabel* LabelProgressHeader = nullptr;
    TLongLineTextEdit* RichView = nullptr;
    QFrame* FrameAboveProgress = nullptr;
    QLabel* LabelAboveProgress = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonAbort = nullptr;

    // Operations of a run.
    void ProgressBegin(bool clearLog);
    void ProgressEnd();
    void ProgressError(const QString& text);
    void ProgressAddLine(const QString& text, int style);
    void AppendLogLine(const QString& text, int style);
    void ClearProgressLog();
    void ProgressHeader(const QString& text);
    void ProgressSetSteps(int steps);
    void ProgressSetPosition(int step, const QString& text);
    // The elapsed-time line of an interrupted run hides the bar's percentage, and the
    // bar stops short of complete until the next run begins.
    void HideProgressValue();
    // Steps of a running phase may follow each other far faster than anyone can
    // read them; the step's text and the bar take their new values at once but
    // show them at most every StepPaintMilliseconds, the last values always. Between
    // two showings the values wait in the dialog (PositionText, Position): setting a
    // label or a bar costs a layout and a style pass even when nothing is painted.
    // Everything else, Abort included, paints and answers as usual.
    static constexpr int StepPaintMilliseconds = 100;
    // True while the step's text and the bar wait for their next showing.
    bool StepPaintHeld() const;
    // The step's text as last set, shown or waiting.
    QString PositionText() const;

    // The percentage one step of ProgressSetPosition adds.
    double StepSize() const { return m_stepSize; }
    // The bar's exact position in percent (the bar itself shows it rounded).
    double Position() const { return m_position; }
    // Whether new log lines scroll the view to the end.
    bool FollowsEnd() const { return m_followEnd; }
    // True while some other visible window of the program is disabled, that is
    // while a run holds the rest of the program still. Esc and the window
    // manager's close are ignored then: only Ok (and so CloseProgress) ends it.
    bool OtherWindowsDisabled() const;

    // Handlers.
    void ButtonAbortClick();
    void ButtonOkClick();
    void FormClose();
    void RichViewVScrolled(int position);
    // True when the key was handled (Ctrl+A selects the whole log).
    bool RichViewKeyDown(QKeyEvent* event);

signals:
    // Abort pressed or an error reported: the main window sets its abort flag.
    void abortRequested();
    // Ok pressed: the main window runs CloseProgress.
    void closeRequested();

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ScrollLogToEndIfFollowing();
    void SetBarPosition(double percent);
    // Before the step's text or the bar changes: holds their repaint when the last
    // one was less than StepPaintMilliseconds ago.
    void HoldStepPaint();
    void ReleaseStepPaint();
    // Puts the values that waited into the step's text and the bar.
    void ShowWaitingStep();

    double m_stepSize = 1.0;
    double m_position = 0.0;
    bool m_runFailed = false; // from HideProgressValue to the next ProgressBegin
    bool m_followEnd = true;
    int m_paragraphCount = 0;
    QElapsedTimer m_sinceStepPaint;
    // Between ProgressBegin and ProgressEnd: only then are steps held.
    bool m_phaseRunning = false;
    bool m_textWaiting = false;
    QString m_waitingText;
    bool m_barWaiting = false;
    QTimer* m_stepPaintRelease = nullptr;
};
