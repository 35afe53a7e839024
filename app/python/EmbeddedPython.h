#pragma once

// The embedded CPython interpreter that runs embeddable scripts without a process start
// per script. It imports our module "mvqembedder" from the scripts folder and talks to
// its two functions. Its members are called on the user-interface thread (the calling
// thread), which never enters the interpreter itself: a thread that a script left
// running may keep the interpreter's lock for as long as one long C call takes (a
// backtracking regular expression, a huge sum), and the window would wait with it.
// Only the interpreter's own threads touch Python, and only their files include
// Python.h (PythonObjects.h):
//   - the start's thread (TInterpreterStart, with its handshake TInterpreterStartThread):
//     starts the interpreter, imports the module, and later stops the interpreter; the
//     start owns what it makes and hands it to the bridge once its work has ended;
//   - the call thread (TInterpreterCallThread): makes every call into the module that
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

#include <memory>
#include <string>
#include <vector>

#include "InterpreterHandles.h"

#include "EmbeddedPythonHost.h"

struct TInterpreterCallThread;
class TInterpreterStart;
class TInterpreterStartThread;
class TWorkerWait;
struct TModuleCall;
struct TModuleCallReports;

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
    // returns) runs on with what it made; every call then answers as if the
    // interpreter were off.
    bool StartLeftBehind() const { return m_startLeft; }

    // The module search path the interpreter will use before its own path, in order.
    static std::string SearchPathPrefix(const std::string& home, const std::string& scriptsFolder);

private:
    using Handles = TInterpreterHandles;

    void BeginStartAfterChecks();
    // Ends the start under way once its thread is done: its reports go out.
    void FinishStart();
    void CancelStart();
    // Takes over what a start whose work has ended made. A start whose interpreter runs
    // keeps its thread for the stop; any other ends.
    void TakeOverStart(const TInterpreterStart& start);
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
    // A start was left behind at the program's end, or a stop is waited for: calls
    // (from events during that wait) find the bridge off.
    bool GivenOver() const;
    void StopInterpreter();
    // One call into the module, on the call thread. A script's call waits until it ends
    // or its abort's grace has passed; a command's for at most m_stopLimitMilliseconds.
    enum class CallKind { Command, Script };
    bool CallModule(TInterpreterHandles::Object* function, const std::string& first, const std::string& second,
                    std::string& answer, const TModuleCallReports& reports, CallKind kind);
    // False when the call was given up on (reported then).
    bool CallOnCallThread(TInterpreterHandles::Object* function, const std::string& first,
                          const std::string& second, CallKind kind, TModuleCallResult& result);
    void GiveUpOnCall(const std::shared_ptr<TModuleCall>& call);
    // False while a call given up on is still inside the interpreter; once it has
    // ended, stops that interpreter and returns true.
    bool ReleaseStuckInterpreter();
    // Why the interpreter cannot start now, or empty when it can.
    std::string HeldReport();

    TEmbeddedPythonHost& m_host;
    std::shared_ptr<Handles> m_handles; // shared with the thread that stops the interpreter
    std::shared_ptr<TInterpreterStart> m_start;                   // the start under way
    std::shared_ptr<TInterpreterStartThread> m_interpreterThread; // the running interpreter's own
    bool m_enabled = false;
    bool m_reinitialise = false;
    std::shared_ptr<TInterpreterCallThread> m_callThread; // makes the calls of this interpreter start
    std::shared_ptr<TModuleCall> m_call;  // the call waited for now
    std::shared_ptr<TModuleCall> m_stuck; // the call given up on, while it runs
    bool m_stopAfterCall = false;         // a stop was asked for while a call ran
    bool m_stopping = false;              // a stop is under way (its waits are below on the stack)
    int m_stopLimitMilliseconds = StopMilliseconds; // how long a stop or a command waits
    // A stop that did not end in time: no start until it has ended.
    std::shared_ptr<TInterpreterStartThread> m_leftInterpreter;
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
