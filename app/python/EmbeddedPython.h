#pragma once

// The embedded CPython interpreter that runs embeddable scripts without a process start
// per script. It imports our module "mvqembedder" from the scripts folder and talks to
// its two functions. Its members are called on the user-interface thread (the calling
// thread), which never enters the interpreter itself: a thread that a script left
// running may keep the interpreter's lock for as long as one long C call takes (a
// backtracking regular expression, a huge sum), and the window would wait with it.
// Only the interpreter's own threads touch Python, and only their files include
// Python.h (PythonObjects.h):
//   - the start's thread (InterpreterStart.cpp, with InterpreterStartThread.h): starts
//     the interpreter, imports the module, and later stops the interpreter;
//   - the call thread (InterpreterCallThread.h): makes every call into the module that
//     the calling thread asks for, a script's run or one of the module's commands, each
//     with a Python thread state of its own, and the interruption of a script.
// The calling thread waits for each with its events flowing (TWorkerWait), so the
// windows answer and Abort reaches InterruptScript, and with a limit: a command's wait
// ends after StopMilliseconds (the program's end gives it less), a script's wait when
// the abort's grace has passed. The interruption raises KeyboardInterrupt inside the
// script; the call then fails like any script that raised.
//
// A call whose wait ends before the call does (a script that ignores its abort, a
// command that cannot have the interpreter's lock) is given up on: its call thread is
// left inside the interpreter, which can then neither run another call nor be stopped,
// since CPython cannot stop while a thread runs in it. Until that call ends the bridge
// is off, says why, and a fresh start is refused; scripts meanwhile run as python3
// children (TScriptRunner). Once it ends, its thread leaves the interpreter and the next
// start stops the old interpreter and begins a new one with a new call thread. At
// program end a call that is still held is left to the end of the process.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "InterpreterHandles.h"

class TWorkerWait;

// What the bridge needs from the program: where Python and the scripts are, and the
// places its reports go.
class TEmbeddedPythonHost
{
public:
    virtual ~TEmbeddedPythonHost() = default;
    // The Python home to start with (PythonZipPath); empty when none is configured.
    virtual std::string EmbeddedPythonHome() = 0;
    // The scripts folder, where "mvqembedder.py" lives.
    virtual std::string EmbeddedScriptsFolder() = 0;
    virtual void LogMessage(const std::string& text) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void SetStatus(const std::string& text) = 0;
    virtual void Beep() = 0;
    // A start has ended (well or not) and its reports are out; on the calling thread.
    virtual void EmbeddedStartEnded() {}
};

class TEmbeddedPython
{
public:
    explicit TEmbeddedPython(TEmbeddedPythonHost& host);
    ~TEmbeddedPython();
    TEmbeddedPython(const TEmbeddedPython&) = delete;
    TEmbeddedPython& operator=(const TEmbeddedPython&) = delete;

    // Starts or stops only when on differs from the current state; returns the state.
    // A start under way is waited for (switching off stops its Python probe first).
    bool SetEmbeddedPythonEnabled(bool on);
    // Begins a start and returns at once; nothing when on or already starting.
    // EmbeddedStartEnded tells when it has ended.
    void BeginStart();
    bool StartPending() const { return m_start != nullptr; }
    // Waits, with events flowing, for a start under way to end.
    void WaitForStart();
    bool InitEmbeddedPython();
    bool ShutdownEmbeddedPython();
    // The program ends: switches the interpreter off as SetEmbeddedPythonEnabled(false)
    // does, waiting at most stopMilliseconds for each of the module's "DeInitialize"
    // and the interpreter's stop. One that does not stop in time (CPython waits for
    // every thread a script left running that is not a daemon, and a thread in a long
    // C call keeps its lock) is left to the end of the process with its thread; no
    // start follows. A start under way gets as long to end; one that does not is left
    // behind as well (StartLeftBehind). Whatever is left behind is noted for the
    // program's end (ProgramEnd::NoteThreadLeftBehind).
    void SwitchOffForProgramEnd(int stopMilliseconds);
    // Restarts the interpreter, also one that a call given up on held until it ended,
    // and says in the status bar and the operations log what it did, or why it could
    // not; nothing when the interpreter is simply off.
    void ReloadEmbeddedPython();

    std::string Communicate(const std::string& command, const std::string& argument);
    bool CommunicateIsOk(const std::string& command, const std::string& argument);
    // Runs a script as from a command line, in workingFolder when one is given; false
    // when the module did not return a text, or the script was interrupted, or an
    // abort came before it ran.
    bool RunEmbeddedScript(const std::string& program, const std::string& arguments, std::string& output,
                           const std::string& workingFolder = "");
    // From an event handler while RunEmbeddedScript waits: interrupts the script and
    // gives it graceMilliseconds to end; a script interrupted already gets no longer
    // than it had, and no longer than graceMilliseconds from now. Before the script
    // runs, a restart's stop or a command that is waited for gets graceMilliseconds, a
    // start's wait is given up at once (the start goes on), and the script is not run.
    static constexpr int InterruptGraceMilliseconds = 1500;
    // How long a stop, or a command of the module, is waited for with events flowing;
    // the program's end gives it less. Either takes a fraction of this unless a thread
    // that a script left running holds the interpreter; then the interpreter counts as
    // held until that thread lets go.
    static constexpr int StopMilliseconds = 5000;
    void InterruptScript(int graceMilliseconds = InterruptGraceMilliseconds);
    // A call given up on (a script that ignored its abort, a command that did not get
    // the interpreter in time) still runs inside the interpreter.
    bool HeldByStuckScript();
    // The last RunEmbeddedScript handed its script to the interpreter. One that failed
    // before (a restart or a command found the interpreter held) never ran the script.
    bool ScriptReachedInterpreter() const { return m_scriptHanded; }
    // A stop is under way (an Options change, a reload) and this was asked from an event
    // during its wait: the interpreter cannot run anything until the stop has ended.
    bool Stopping() const;
    // That call is a script's, not one of the module's commands.
    bool StuckCallIsScript() const;
    // An interpreter whose stop did not end in time (a thread that a script left
    // running holds it) has not stopped yet: no fresh start until it has.
    bool HeldByLeftInterpreter();
    // What scripts printed since the last call.
    std::string TakeEmbeddedOutput();
    // Reports on the calling thread; the Python error behind it was printed already by
    // the interpreter's thread that met it.
    void ReportEmbeddedPythonError(const std::string& text, bool show);

    // False while a start is under way: wait for it first.
    bool IsEnabled() const;
    // The last call into the module failed: the next script run restarts first.
    bool NeedsReinitialise() const;
    // A start that the program's end could not wait for (a module import that never
    // returns) runs on with this bridge: the bridge is then never destroyed, and every
    // call answers as if the interpreter were off.
    bool StartLeftBehind() const { return m_startLeft; }

    // The module search path the interpreter will use before its own path, in order.
    static std::string SearchPathPrefix(const std::string& home, const std::string& scriptsFolder);

    // A call on the call thread, and that thread (InterpreterCallThread.h).
    struct RunningCall;
    struct ScriptWorker;

private:
    using Handles = TInterpreterHandles;
    struct PendingStart;
    class HostRouter;

    // ---- The start's thread (InterpreterStart.cpp) ----
    // Set on a start's thread: there the bridge neither waits for the start nor reaches
    // the host directly, and calls into the module are made at once.
    static bool OnStartThread();
    static void StartThreadMain(TEmbeddedPython* bridge, std::shared_ptr<PendingStart> start, std::string home);
    void RunStart(const std::string& home, const std::atomic<bool>& cancelled);
    bool HomeProven(const std::string& home, const std::atomic<bool>* cancelled);
    // Loads the Python library on the first start; false, reported, when it cannot.
    bool PythonLibraryLoaded();
    bool StartInterpreter(const std::string& home);
    bool LoadEmbedderModule();
    void AnnounceModule(const std::string& scriptsFolder);
    std::string SearchPathText();
    void ExtendSearchPath(const std::string& home, const std::string& scriptsFolder);
    // One call into the module, here on the start's thread.
    static void CallOnStartThread(TInterpreterHandles::Object* function, const std::string& first,
                                  const std::string& second, TModuleCallResult& result);
    // Restores the interpreter's main thread state and stops it; on its own thread.
    static void FinalizeInterpreter(Handles& handles);

    // ---- The calling thread (EmbeddedPython.cpp) ----
    void BeginStartAfterChecks();
    // Ends the start under way once its thread is done: its reports go out.
    void FinishStart();
    void CancelStart();
    // A start whose interpreter runs keeps its thread for the stop; any other ends.
    void KeepOrEndStartThread(const std::shared_ptr<PendingStart>& start);
    // A stop that did not end in time: its thread runs on with what it uses.
    void LeaveInterpreterBehind();
    // True once the interpreter left behind, if any, has stopped.
    bool LeftInterpreterStopped();
    // At destruction: the start is stopped and waited for, its reports dropped.
    void AbandonStart();
    // Waits, with events flowing, at most milliseconds (negative: as long as it takes)
    // for the start under way and finishes it; false when it has not ended by then.
    bool WaitForStartWithin(int milliseconds);
    // A start that did not end in time: its thread runs on with this bridge.
    void LeaveStartBehind();
    // The bridge is given over to a start's thread that was left behind, or waits for
    // a stop: calls from the calling thread find it off.
    bool GivenOver() const;
    void StopInterpreter();
    // The texts reported when a call into the module fails, and which are shown.
    struct CallReports {
        const char* argument1;
        bool showArgument1;
        const char* argument2;
        const char* call;
        bool showCall;
    };
    // One call into the module: on the start's thread at once, from the calling thread
    // on the call thread. A script's call waits until it ends or its abort's grace has
    // passed; a command's for at most m_stopLimitMilliseconds.
    enum class CallKind { Command, Script };
    bool CallModule(TInterpreterHandles::Object* function, const std::string& first,
                    const std::string& second, std::string& answer, const CallReports& reports, CallKind kind);
    // False when the call was given up on (reported then).
    bool CallOnCallThread(TInterpreterHandles::Object* function, const std::string& first,
                          const std::string& second, CallKind kind, TModuleCallResult& result);
    bool TakeCallResult(const TModuleCallResult& result, std::string& answer, const CallReports& reports);
    void GiveUpOnCall(const std::shared_ptr<RunningCall>& call);
    // False while a call given up on is still inside the interpreter; once it has
    // ended, stops that interpreter and returns true.
    bool ReleaseStuckInterpreter();
    // Why the interpreter cannot start now, or empty when it can.
    std::string HeldReport();

    // The host as the bridge's code calls it: on the start's thread, its calls are kept.
    std::unique_ptr<HostRouter> m_router;
    TEmbeddedPythonHost& m_host;
    std::shared_ptr<Handles> m_handles; // shared with the thread that stops the interpreter
    std::shared_ptr<PendingStart> m_start;             // the start under way
    std::shared_ptr<PendingStart> m_interpreterThread; // the running interpreter's own
    // Written by the start's thread while the calling thread may look.
    std::atomic<bool> m_enabled{false};
    bool m_reinitialise = false;
    std::shared_ptr<ScriptWorker> m_worker; // makes the calls of this interpreter start
    std::shared_ptr<RunningCall> m_call;  // the call waited for now
    std::shared_ptr<RunningCall> m_stuck; // the call given up on, while it runs
    bool m_stopAfterCall = false;         // a stop was asked for while a call ran
    bool m_stopping = false;              // a stop is under way (its waits are below on the stack)
    int m_stopLimitMilliseconds = StopMilliseconds; // how long a stop or a command waits
    // A stop that did not end in time: no start until it has ended.
    std::shared_ptr<PendingStart> m_leftInterpreter;
    std::shared_ptr<TWorkerWait> m_stopWait; // while a stop is waited for
    std::vector<std::shared_ptr<TWorkerWait>> m_startWaits; // the calling thread's waits for the start
    bool m_programEnding = false;            // no start follows the program's end
    int m_threadsLeftRunning = 0;            // what the last call into the module left running
    // The interpreter went off because a call was given up on or its stop was left
    // behind, not because it was switched off: a reload starts it again.
    bool m_offByHold = false;
    bool m_abortAsked = false;               // an abort came while no script ran yet
    bool m_scriptHanded = false;             // the last script run reached the call thread
    bool m_reloading = false;                // a reload is under way (its waits are below on the stack)
    bool m_startLeft = false;             // a start did not end in time; calling thread only
    std::string m_provenHome;             // the last home a separate start proved
    std::string m_workingFolder;          // the folder the module runs scripts in
};
