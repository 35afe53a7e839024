#pragma once

// TTovAppRunner: runs one child program at a time and reports its output lines, start,
// end and errors. Typical use, waiting for the end while the user interface stays alive:
//
//     runner->SetAppName("/usr/bin/python3");
//     runner->SetComlineArgs("\"/path/script.py\" --label \"A b\"");
//     runner->OnProcessLineV2 = [&](const QByteArray& line) { captured += line + "\r\n"; };
//     runner->RunProcess();                  // returns after the last line and the exit
//     bool ok = !runner->roAnyErrors() && runner->roExitCode() == 0;
//     QString errors = runner->roErrorStrings();   // reading empties it
//
// Starting: AppName is the program; a bare name is looked up on PATH. ComlineArgs is
// split into separate arguments by SplitCommandLine (write each argument with
// QuoteForArgument); no shell ever sees it. A program that is missing or not executable
// does not start: RunProcess returns false and roErrorStrings says why. Standard output
// and standard error arrive merged, standard input is /dev/null, and the child runs in
// its own process group.
//
// Threads and events (plain std::function members; assign them while no run is busy):
// - OnProcessLineV2 runs on the worker thread for every output line, the unterminated
//   last line included. It must touch no widget, only data that the caller leaves
//   alone while the runner is busy. The line is the child's bytes (UTF-8 as a rule)
//   without line end; a line longer than 2000 bytes arrives cut into lines of 2000, which
//   may split a multi-byte character, so join such lines before decoding them.
// - OnError runs on the thread that owns the component (the one that created it):
//   at once for errors of a start, and handed over for errors found while polling,
//   the worker waiting until the handler has run.
// - OnProcessLine runs on the owner's thread too, the worker waiting; CurrentLine then
//   holds the line. OnProcessBegins runs on the thread that calls RunProcess; OnTick and
//   OnProcessExits on the worker. OnProcessExits fires exactly once per started child.
// - An error text found while polling also reaches the line handlers once, as a line;
//   it stays in roErrorStrings, so roAnyErrors tells the caller that the run failed.
// - RunProcess without noWait waits in a local event loop (no busy waiting) until the
//   run has been processed completely: every line handler call, the exit code and
//   OnProcessExits are done when it returns.
//
// Exit code: the child's exit status, or 128 + the signal number when a signal ended it.
//
// StopRun, called from an event handler while RunProcess waits (an Abort button), ends
// the child's whole process group the same way, and RunProcess then returns.
//
// Destroying the component during a run ends the child's whole process group (SIGTERM,
// then SIGKILL after the kill timeout, five seconds unless set) before it returns; with KillThreadOnExit false the
// child is left running instead. Destroy the runner before the data its handlers touch.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class TovAppRunnerThreadWrapper;
class TovAppRunnerWrapper;

enum TTAR_WindowState {
    ShowWindow_Normal,
    ShowWindow_Minimized,
    ShowWindow_Maximized,
    ShowWindow_Hidden,
    ShowWindow_Paneled
};

enum TTAR_Priority {
    ProcessPriority_Normal,
    ProcessPriority_Idle,
    ProcessPriority_High,
    ProcessPriority_Realtime
};

// Raw values kept in stored settings, and their members; an unknown raw value reads as
// the first member.
int WindowShowStateRawValue(TTAR_WindowState state);
TTAR_WindowState WindowShowStateIndex(int rawValue);
uint32_t PriorityRawValue(TTAR_Priority priority);
TTAR_Priority PriorityIndex(uint32_t rawValue);

class TTovAppRunner : public QObject
{
    Q_OBJECT

public:
    using LineEvent = std::function<void(const QByteArray& outputString)>;
    // The sender is the worker-thread object.
    using NotifyEvent = std::function<void(QObject* sender)>;

    explicit TTovAppRunner(QObject* parent = nullptr);
    ~TTovAppRunner() override;

    // Starts the configured program; a non-empty argument override replaces
    // ComlineArgs. Without noWait it returns only when the run has been processed.
    // False when nothing started (error text in roErrorStrings), or when a run is still
    // in progress ("Not allowed to execute a new thread until current one is stopped.").
    bool RunProcess(const QString& argumentOverride = QString(), bool noWait = false);
    void EnsureThread();
    // Ends a running child's process group; nothing when no child runs. The group
    // gets the kill timeout to end on SIGTERM, or graceMilliseconds when that is not
    // negative: at most that long from now, also when a stop is under way already.
    void StopRun(int graceMilliseconds = -1);
    TovAppRunnerThreadWrapper* Thread() const { return m_thread; }

    // ---- settings ----
    QString AppName() const;
    void SetAppName(const QString& value);
    QString ComlineArgs() const;
    void SetComlineArgs(const QString& value);
    // The child's whole environment, one NAME=value per line; empty = inherited.
    QString EnvironmentStrings() const;
    void SetEnvironmentStrings(const QString& value);
    // The child's working folder; empty = inherited.
    QString CurrentDir() const;
    void SetCurrentDir(const QString& value);
    QString TempDir() const;
    void SetTempDir(const QString& value);
    bool RedirectStdio() const;
    void SetRedirectStdio(bool value);
    // The settings above as the engine keeps them, UTF-8 text, for callers that hold
    // plain strings.
    void SetAppNameText(const std::string& value);
    void SetComlineArgsText(const std::string& value);
    void SetCurrentDirText(const std::string& value);
    void SetTempDirText(const std::string& value);
    TTAR_WindowState WindowShowState() const;
    void SetWindowShowState(TTAR_WindowState value);
    void SetRawWindowShowState(int value);
    TTAR_Priority Priority() const;
    void SetPriority(TTAR_Priority value);
    void SetRawPriority(uint32_t value);
    int SleepTime() const;
    void SetSleepTime(int milliseconds);
    bool SendInputToOutput() const;
    void SetSendInputToOutput(bool value);
    // Milliseconds between SIGTERM and SIGKILL when a child is stopped; set it while
    // no run is busy.
    int KillTimeout() const;
    void SetKillTimeout(int milliseconds);
    bool KillThreadOnExit() const;
    void SetKillThreadOnExit(bool value);
    bool PanelCaption() const;
    void SetPanelCaption(bool value);
    int PanelClient_MinWidth() const;
    void SetPanelClient_MinWidth(int value);
    int PanelClient_MinHeight() const;
    void SetPanelClient_MinHeight(int value);
    int PanelClient_MaxWidth() const;
    void SetPanelClient_MaxWidth(int value);
    int PanelClient_MaxHeight() const;
    void SetPanelClient_MaxHeight(int value);
    bool PanelClient_GuessSizeLimits() const;
    void SetPanelClient_GuessSizeLimits(bool value);
    bool PanelClient_DisableSizing() const;
    void SetPanelClient_DisableSizing(bool value);

    // ---- state ----
    // The line being delivered; read it from OnProcessLine or while the runner is idle.
    QByteArray CurrentLine() const;
    // Whole seconds since the last start (still counting after the end); 0 before one.
    double roRunningTime() const;
    // Whole seconds since output was last read; 0 until some was read.
    double roTimeSinceLastOutput() const;
    bool roIsRunning() const;
    // The accumulated error text, entries joined by CR LF; reading empties it.
    QString roErrorStrings();
    // The same as UTF-8 text; reading empties it.
    std::string TakeErrorText();
    // Whether there is error text; does not empty it.
    bool roAnyErrors() const;
    uint32_t roExitCode() const;
    uint32_t roProcessId() const;
    // Changes only what roProcessId reads; signals always reach the child that started.
    void SetroProcessId(uint32_t value);

    // ---- events ----
    LineEvent OnProcessLineV2;
    NotifyEvent OnProcessLine;
    NotifyEvent OnProcessBegins;
    NotifyEvent OnTick;
    NotifyEvent OnProcessExits;
    NotifyEvent OnError;

private:
    TovAppRunnerWrapper& Engine() const;
    void WaitUntilRunProcessed();

    TovAppRunnerThreadWrapper* m_thread = nullptr;
};
