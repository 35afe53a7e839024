#pragma once

// The embedded CPython interpreter that runs embeddable scripts without a process start
// per script. It imports our module "mvqembedder" from the scripts folder and talks to
// its two functions. Only this class's source file and the library loader
// (PythonLibrary) see the Python C API, which is loaded on the first start; its members
// are called on the user-interface thread.
//
// Scripts run on a worker thread that the bridge keeps from one script to the next,
// each with a Python thread state of its own, while the calling thread waits with its
// events flowing (TWorkerWait), so the windows answer and Abort reaches
// InterruptScript. The interruption raises KeyboardInterrupt inside the script; the
// call then fails like any script that raised. A script that does not end within a
// short grace after that (it catches the exception, or sits in a long C call) is given
// up on: its worker is left
// inside the interpreter, which can then neither run another script nor be stopped,
// since CPython cannot stop while a thread runs in it. Until that script ends the
// bridge is off, says why, and a fresh start is refused; scripts meanwhile run as
// python3 children (TScriptRunner). Once it ends, its worker leaves the interpreter and
// the next start stops the old interpreter and begins a new one with a new worker. At
// program end a script that is still held is left to the end of the process.

#include <atomic>
#include <memory>
#include <string>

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
    // does, waiting at most stopMilliseconds for the interpreter's stop. One that does
    // not stop in time (CPython waits for every thread a script left running that is
    // not a daemon) is left to the end of the process with its thread; no start
    // follows. A start under way gets as long to end; one that does not is left
    // behind as well (StartLeftBehind).
    void SwitchOffForProgramEnd(int stopMilliseconds);
    // Restarts a running interpreter and says so in the status bar; nothing when off.
    void ReloadEmbeddedPython();

    std::string Communicate(const std::string& command, const std::string& argument);
    bool CommunicateIsOk(const std::string& command, const std::string& argument);
    // Runs a script as from a command line, in workingFolder when one is given; false
    // when the module did not return a text, or the script was interrupted.
    bool RunEmbeddedScript(const std::string& program, const std::string& arguments, std::string& output,
                           const std::string& workingFolder = "");
    // From an event handler while RunEmbeddedScript waits: interrupts the script and
    // gives it graceMilliseconds to end; a script interrupted already gets no longer
    // than it had, and no longer than graceMilliseconds from now. Before the script
    // runs, a stop that its restart waits for gets graceMilliseconds, and the script
    // is not run.
    static constexpr int InterruptGraceMilliseconds = 1500;
    // How long a stop waits for the interpreter, with events flowing; the program's end
    // gives it less. A stop takes a fraction of this unless a thread that a script left
    // running holds it; then the interpreter is left to stop when that thread ends.
    static constexpr int StopMilliseconds = 5000;
    void InterruptScript(int graceMilliseconds = InterruptGraceMilliseconds);
    // A script given up on after an interruption still runs inside the interpreter.
    bool HeldByStuckScript();
    // An interpreter whose stop did not end in time (a thread that a script left
    // running holds it) has not stopped yet: no fresh start until it has.
    bool HeldByLeftInterpreter();
    // What scripts printed since the last call.
    std::string TakeEmbeddedOutput();
    void ReportEmbeddedPythonError(const std::string& text, bool show);

    // Not while a start is under way: wait for it first.
    bool IsEnabled() const;
    // The last call into the module failed: the next script run restarts first.
    bool NeedsReinitialise() const;
    // A start that the program's end could not wait for (a module import that never
    // returns) runs on with this bridge: the bridge is then never destroyed, and every
    // call answers as if the interpreter were off.
    bool StartLeftBehind() const { return m_startLeft; }

    // The module search path the interpreter will use before its own path, in order.
    static std::string SearchPathPrefix(const std::string& home, const std::string& scriptsFolder);

    // A call on a worker thread, and the thread that runs call after call; defined
    // with the bridge's code.
    struct RunningCall;
    struct ScriptWorker;

private:
    struct Handles;
    struct PendingStart;
    class HostRouter;

    // On the start's thread.
    void RunStart(const std::string& home, const std::atomic<bool>& cancelled);
    static void StartThreadMain(TEmbeddedPython* bridge, std::shared_ptr<PendingStart> start, std::string home);
    void BeginStartAfterChecks();
    // Ends the start under way once its thread is done: its reports go out.
    void FinishStart();
    void CancelStart();
    // A start whose interpreter runs keeps its thread for the stop; any other ends.
    void KeepOrEndStartThread(const std::shared_ptr<PendingStart>& start);
    // Restores the interpreter's main thread state and stops it; on its own thread.
    static void FinalizeInterpreter(Handles& handles);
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

    // Loads the Python library on the first start; false, reported, when it cannot.
    bool PythonLibraryLoaded();
    bool StartInterpreter(const std::string& home);
    bool LoadEmbedderModule();
    void AnnounceModule(const std::string& scriptsFolder);
    std::string SearchPathText();
    void ExtendSearchPath(const std::string& home, const std::string& scriptsFolder);
    void StopInterpreter();
    // The texts reported when a call into the module fails, and which are shown.
    struct CallReports {
        const char* argument1;
        bool showArgument1;
        const char* argument2;
        const char* call;
        bool showCall;
    };
    bool CallModule(void* function, const std::string& first, const std::string& second, std::string& answer,
                    const CallReports& reports);
    // CallModule's work on a worker thread, waited for with events flowing.
    bool CallModuleOnWorker(void* function, const std::string& first, const std::string& second,
                            std::string& answer, const CallReports& reports);
    void GiveUpOnCall(const std::shared_ptr<RunningCall>& call);
    bool HomeProven(const std::string& home, const std::atomic<bool>* cancelled);
    // False while a script given up on is still inside the interpreter; once it has
    // ended, stops that interpreter and returns true.
    bool ReleaseStuckInterpreter();

    // The host as the bridge's code calls it: on the start's thread, its calls are kept.
    std::unique_ptr<HostRouter> m_router;
    TEmbeddedPythonHost& m_host;
    std::shared_ptr<Handles> m_handles; // shared with the thread that stops the interpreter
    std::shared_ptr<PendingStart> m_start;             // the start under way
    std::shared_ptr<PendingStart> m_interpreterThread; // the running interpreter's own
    bool m_enabled = false;
    bool m_reinitialise = false;
    std::shared_ptr<ScriptWorker> m_worker; // runs the scripts of this interpreter start
    std::shared_ptr<RunningCall> m_call;  // the script running now
    std::shared_ptr<RunningCall> m_stuck; // the script given up on, while it runs
    bool m_stopAfterCall = false;         // a stop was asked for while a script ran
    int m_stopLimitMilliseconds = StopMilliseconds; // how long a stop waits
    // A stop that did not end in time: no start until it has ended.
    std::shared_ptr<PendingStart> m_leftInterpreter;
    std::shared_ptr<TWorkerWait> m_stopWait; // while a stop is waited for
    bool m_programEnding = false;            // no start follows the program's end
    bool m_abortAsked = false;               // an abort came while no script ran yet
    bool m_startLeft = false;             // a start did not end in time; calling thread only
    std::string m_provenHome;             // the last home a separate start proved
    std::string m_workingFolder;          // the folder the module runs scripts in
};
