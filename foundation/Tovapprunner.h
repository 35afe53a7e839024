#pragma once

// The process engine: starts one child program at a time, reads its standard output
// and standard error through one pipe, cuts what arrives into lines and reports lines,
// start, end, idle ticks and errors through virtual callbacks.
//
// POSIX form:
// - The child is started with posix_spawn from an argument list: AppName is the
//   program (a bare name is looked up on PATH; a name written in double quotes is
//   unquoted once by SplitCommandLine), ComlineArgs is split into arguments by
//   SplitCommandLine. No shell and no batch file are ever involved.
// - A program name, argument, environment text or working folder that holds a NUL
//   byte is refused with an error: the system would cut it there.
// - Its standard output and standard error share one pipe that belongs to this engine
//   and this child alone; standard input is /dev/null; it inherits no other descriptor.
// - It runs in its own process group, so stopping it ends its grandchildren too.
// - A run ends when the child has been reaped and the pipe is empty; a grandchild that
//   keeps the pipe open does not hold the run.
//
// Threads: SpawnProcess runs on the caller's thread; PollLoop and StopProcess on the
// one thread that polls. The stop and detach requests, the running mark, the exit code
// and the times are atomic, so another thread may set or read them at any time. The
// error text has its own small lock because the caller may read it while a poll adds
// to it. Nothing is allocated while a child is polled.

#include "KvOwnedChild.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <sys/types.h>

class TovAppRunner
{
public:
    // Capacities of the settings (characters, i.e. UTF-8 bytes). A start with a longer
    // value, or with a longer combined command line, is refused with an error text.
    static constexpr size_t TempDirCapacity = 259;
    static constexpr size_t AppNameCapacity = 999;
    static constexpr size_t CommandLineCapacity = 1999;
    static constexpr size_t EnvironmentCapacity = 4999;
    static constexpr size_t CurrentDirCapacity = 999;
    static constexpr size_t ErrorTextCapacity = 999;
    static constexpr size_t LineCapacity = 2000;
    static constexpr size_t ReadChunkSize = 999;

    // Exit code while a child runs, and the code of a child left running by a detach.
    static constexpr uint32_t ExitCodePlaceholder = static_cast<uint32_t>(-9);
    static constexpr uint32_t ExitCodeStillActive = 259;

    static constexpr int ShowNormal = 1;
    static constexpr int ShowPaneled = 9872;
    static constexpr uint32_t NormalPriorityClass = 0x20;
    static constexpr uint32_t IdlePriorityClass = 0x40;
    static constexpr uint32_t HighPriorityClass = 0x80;
    static constexpr uint32_t RealtimePriorityClass = 0x100;
    static constexpr uint32_t BelowNormalPriorityClass = 0x4000;
    static constexpr uint32_t AboveNormalPriorityClass = 0x8000;

    TovAppRunner();
    // Stops a child that is still there (SIGTERM to its group, SIGKILL after the kill
    // timeout) and closes the pipe.
    virtual ~TovAppRunner();
    TovAppRunner(const TovAppRunner&) = delete;
    TovAppRunner& operator=(const TovAppRunner&) = delete;

    // ---- settings, read when a child starts ----
    const std::string& AppName() const { return m_appName; }
    void SetAppName(const std::string& value);
    const std::string& ComlineArgs() const { return m_comlineArgs; }
    void SetComlineArgs(const std::string& value) { m_comlineArgs = value; }
    // The child's whole environment, one NAME=value entry per line; empty = inherit.
    const std::string& EnvironmentStrings() const { return m_environmentStrings; }
    void SetEnvironmentStrings(const std::string& value) { m_environmentStrings = value; }
    // The child's working folder; empty = inherit.
    const std::string& CurrentDir() const { return m_currentDir; }
    void SetCurrentDir(const std::string& value) { m_currentDir = value; }
    // Kept for stored settings; a child is never started through a file written there.
    const std::string& TempDir() const { return m_tempDir; }
    void SetTempDir(const std::string& value) { m_tempDir = value; }
    // Without it the child writes to this process's own standard output and error.
    bool RedirectStdio() const { return m_redirectStdio; }
    void SetRedirectStdio(bool value) { m_redirectStdio = value; }
    // Kept for stored settings; a child started here has no window to show.
    int ShowValue() const { return m_showValue; }
    void SetShowValue(int value) { m_showValue = value; }
    uint32_t PriorityClass() const { return m_priorityClass; }
    // Stores the class and applies it at once to a running child (as a nice value;
    // raising the priority needs privileges and is otherwise left as it is).
    void SetChildPriority(uint32_t priorityClass);
    int SleepTime() const { return m_sleepTime; }
    void SetSleepTime(int milliseconds) { m_sleepTime = milliseconds < 0 ? 0 : milliseconds; }
    // Kept for stored settings; nothing is ever written to a child's input.
    bool SendInputToOutput() const { return m_sendInputToOutput; }
    void SetSendInputToOutput(bool value) { m_sendInputToOutput = value; }
    int KillTimeout() const { return m_killTimeout; }
    void SetKillTimeout(int milliseconds) { m_killTimeout = milliseconds; }

    // ---- run ----
    // Starts the child. A non-empty override replaces ComlineArgs first. False, with the
    // reason in the error text, when nothing was started.
    bool SpawnProcess(const std::string& argumentOverride = std::string());
    // Polls until the child has ended and its output is read, or a stop or detach is
    // requested. Always true.
    bool PollLoop();
    // One poll; false once the child has ended and the pipe is empty.
    bool PollOnce();
    // Ends the run: with kill, SIGTERM to the child's process group, up to milliseconds
    // (-1 = the kill timeout) for the child to go, then SIGKILL to what is left of the
    // group; 0 kills at once; another negative value only sends SIGTERM. Then delivers
    // the unfinished last line, collects the exit code and fires ProcessExitsCallback
    // (once per started child). A detach request leaves the child running. Always true.
    bool StopProcess(bool kill, int milliseconds);

    void RequestStop() { m_stopRequest = true; }
    // Any thread: a stop under way, or the next one of this run, waits at most
    // milliseconds from now for the child before SIGKILL, however long its own wait.
    // A later call never extends the limit; the next start forgets it.
    void LimitStopGrace(int milliseconds);
    void RequestDetach() { m_detachRequest = true; }
    bool StopRequested() const { return m_stopRequest; }
    bool DetachRequested() const { return m_detachRequest; }
    bool IsRunning() const { return m_running; }
    bool HandlesOpen() const { return m_handlesOpen; }

    // ---- output lines ----
    // CR, LF and CR LF each end a line; an LF right after a line end is ignored (so
    // LF LF gives one line end); a line reaching LineCapacity characters is delivered
    // and the next character starts a new line. NUL bytes are dropped.
    void SplitOutputLines(const char* data, size_t size);
    // Delivers the unfinished last line, if any, and empties it.
    const char* FlushOutputLine();
    // The line being assembled; during ProcessLineCallback, the line being delivered.
    const char* ReadCurrentLine() const { return m_currentLine.data(); }
    // Marks the exit code as not yet known. Nothing in the program queues input for a
    // child (its standard input is /dev/null), so there is nothing to write.
    void WritePendingInput();

    // ---- error text: entries joined by CR LF, at most ErrorTextCapacity characters ----
    void AddRunnerError(const char* text);
    // Adds "<subject>: <system text>" (or the system text alone) for errno value code.
    void AddSystemError(int code, const char* subject = nullptr);
    // The error text, which is then emptied.
    std::string TakeErrorText();
    bool HasErrorText() const;
    // The error text added since the last call (or since it was emptied),
    // leaving the error text itself in place.
    std::string TakeUnforwardedErrorText();

    // ---- state ----
    uint32_t ExitCode() const { return m_exitCode; }
    uint32_t ProcessId() const { return m_processId; }
    // Only changes what ProcessId reads; signals always go to the child that was started.
    void SetProcessId(uint32_t value) { m_processId = value; }
    time_t StartTime() const { return m_startTime; }
    time_t LastOutputTime() const { return m_lastOutputTime; }

    // The command line as one text (the program in double quotes when it holds a blank),
    // whose length the start checks against CommandLineCapacity.
    std::string ComposeCommandLine() const;
    // EnvironmentStrings as a block of NUL-ended entries closed by an empty one: CR and
    // LF end an entry, an LF right after a CR or LF is swallowed, and a blank line
    // therefore ends the block. Null when the block would not fit capacity bytes.
    const char* BuildEnvironmentBlock(char* out, size_t capacity) const;

    // Stand-ins kept for callers: there is no short path form and no child window here.
    void UseShortAppPath() {}

protected:
    // ---- callbacks, run on the thread of the step that fires them ----
    virtual void ProcessLineCallback(const char* line);
    virtual void ProcessBeginsCallback();
    virtual void ProcessExitsCallback();
    virtual void TickCallback();
    virtual void ErrorCallback();

private:
    struct StartPlan;
    bool CheckCapacities();
    bool RefuseNulBytes();
    bool ProgramName(std::string& program);
    bool PlanStart(StartPlan& plan);
    bool ResolveProgram(const std::string& name, std::string& path);
    bool CreatePipes();
    void ClosePipes();
    // True once the child has ended; failure receives the errno of a failed check.
    bool ChildHasExited(int* failure = nullptr);
    bool WaitForChildExit(int milliseconds);
    void SignalChildGroup(int signalNumber);
    void CollectExitCode(bool waitForIt);
    void ReapDetachedChild();
    size_t BytesAvailable();
    void WaitForActivity(int milliseconds);
    void ReadAvailableOutput(size_t available);
    void DeliverCurrentLine();
    void ApplyPriority();

    // settings
    std::string m_appName;
    std::string m_comlineArgs;
    std::string m_environmentStrings;
    std::string m_currentDir;
    std::string m_tempDir;
    bool m_redirectStdio = true;
    int m_showValue = ShowNormal;
    uint32_t m_priorityClass = NormalPriorityClass;
    int m_sleepTime = 50;
    bool m_sendInputToOutput = false;
    int m_killTimeout = 5000;

    // marks
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopRequest{false};
    std::atomic<long long> m_stopDeadline{0}; // monotonic milliseconds; 0: none
    std::atomic<bool> m_detachRequest{false};
    bool m_handlesOpen = false;
    bool m_exitsPending = false;
    bool m_lineEnded = false;
    bool m_childExited = false;
    bool m_outputEnded = false;

    // error text
    mutable std::mutex m_errorLock;
    std::array<char, ErrorTextCapacity + 1> m_errorText{};
    size_t m_errorLength = 0;
    size_t m_errorForwarded = 0;

    // output
    std::array<char, ReadChunkSize + 1> m_readBuffer{};
    std::array<char, LineCapacity + 1> m_currentLine{};
    size_t m_currentLength = 0;

    // child
    std::atomic<uint32_t> m_exitCode{0};
    std::atomic<time_t> m_startTime{0};
    std::atomic<time_t> m_lastOutputTime{0};
    std::atomic<uint32_t> m_processId{0};
    // The running child, and one a run left running: the next start or the engine's
    // end lets it go.
    TOwnedChild m_child;
    TOwnedChild m_detachedChild;
    // The running child's number, for signals that may come from another thread.
    std::atomic<pid_t> m_childPid{0};
    int m_outputReadFd = -1;
    int m_outputWriteFd = -1;
};

// What TovAppRunnerWrapper forwards to: the worker-thread object of the runner component.
class TovAppRunnerThreadSlots
{
public:
    virtual bool IsTerminated() const = 0;
    virtual void DoTick() = 0;
    virtual void DoProcessLine(const char* line) = 0;
    virtual void DoProcessBegins() = 0;
    virtual void DoProcessExits() = 0;
    virtual void DoError() = 0;

protected:
    ~TovAppRunnerThreadSlots() = default;
};

// The engine as the runner component drives it: every callback goes to the worker-thread
// object. An error text that arrives while polling is handed on as an output line once,
// and stays in the error text, so the caller still sees that the run failed.
class TovAppRunnerWrapper : public TovAppRunner
{
public:
    explicit TovAppRunnerWrapper(TovAppRunnerThreadSlots* thread) : m_thread(thread) {}

    void ProcessLineCallback(const char* line) override;
    void ProcessBeginsCallback() override;
    void ProcessExitsCallback() override;
    void TickCallback() override;
    void ErrorCallback() override;

private:
    TovAppRunnerThreadSlots* m_thread;
};
