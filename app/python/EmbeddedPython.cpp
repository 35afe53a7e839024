// The bridge on the calling thread: it starts the interpreter through a start of its
// own thread, stops it through that thread, and hands every call into the module to
// the call thread, waiting for each with a limit. Nothing here touches Python.

#include "EmbeddedPython.h"

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EmbeddedReports.h"
#include "InterpreterCallThread.h"
#include "InterpreterStart.h"
#include "InterpreterStartThread.h"
#include "Kvutils_commandparse.h"
#include "Kvutils_mini.h"
#include "Kvutils_win.h"
#include "ModuleCallReports.h"
#include "ProgramEnd.h"
#include "PythonLocation.h"
#include "WorkerWait.h"

namespace {

// What the log says of a stop that ran over its limit: a thread that a script left
// running is named only when the last call saw one, and what later scripts do only
// when there can be later scripts.
std::string LeftBehindMessage(bool scriptThreadSeen, bool programEnding)
{
    std::string text = "The embedded Python interpreter did not stop in time";
    text += scriptThreadSeen ? ": a thread that a script left running holds it." : ".";
    if (!programEnding)
        text += scriptThreadSeen ? " It stops once that thread ends; until then scripts run as separate python3 processes."
                                 : " Until it has stopped, scripts run as separate python3 processes.";
    return text;
}

// The linked library works only with the standard library of its own version. A
// start that fails half way leaves the library unable to start again until the
// program ends, so the probe asks for what the start itself loads from the home:
// os.py, by which it finds the library, and the encodings package.
bool HomeHoldsLinkedStandardLibrary(const std::string& home)
{
    const std::string lib = home + "/lib/" + PythonLibFolderName();
    return DirectoryExistsPath(lib.c_str()) && FileExistsPath((lib + "/os.py").c_str()) &&
           FileExistsPath((lib + "/encodings/__init__.py").c_str());
}

// Events flow meanwhile (TWorkerWait); a negative limit sets none.
bool WaitWithin(TWorkerWait& wait, int milliseconds)
{
    if (milliseconds >= 0)
        wait.LimitWait(milliseconds);
    return wait.Wait();
}

} // namespace

TEmbeddedPython::TEmbeddedPython(TEmbeddedPythonHost& host)
    : m_host(host), m_handles(std::make_shared<Handles>())
{
}

TEmbeddedPython::~TEmbeddedPython()
{
    // A start left behind runs on with what it made; its bridge stops and waits for
    // nothing.
    if (m_startLeft)
        return;
    AbandonStart();
    if (m_enabled)
        ShutdownEmbeddedPython();
    else
        ReleaseStuckInterpreter(); // a call still held is left to the end of the process
    // The interpreter of a call still held is never stopped: its thread waits on.
    if (m_interpreterThread)
        m_interpreterThread->thread.detach();
}

bool TEmbeddedPython::SetEmbeddedPythonEnabled(bool on)
{
    if (GivenOver())
        return false;
    if (m_start) {
        if (!on)
            CancelStart();
        WaitForStart();
        if (GivenOver())
            return false;
        // The start that was under way was this attempt: a failed one is not repeated,
        // and one whose wait an abort gave up is not on yet.
        if (on)
            return IsEnabled();
    }
    if (on != m_enabled) {
        if (on)
            InitEmbeddedPython();
        else
            ShutdownEmbeddedPython();
    }
    return IsEnabled();
}

bool TEmbeddedPython::InitEmbeddedPython()
{
    if (GivenOver())
        return false;
    if (!m_start)
        BeginStartAfterChecks();
    WaitForStart();
    return IsEnabled();
}

void TEmbeddedPython::BeginStart()
{
    // While a start runs, its thread writes the enabled flag: that start is asked first.
    if (GivenOver() || m_start || m_enabled)
        return;
    BeginStartAfterChecks();
}

// The checks that need no Python run here, at once: they read the options, and their
// reports come before anything else.
void TEmbeddedPython::BeginStartAfterChecks()
{
    m_enabled = false;
    if (m_programEnding)
        return;
    if (!LeftInterpreterStopped()) {
        ReportEmbeddedPythonError(EmbeddedReports::LeftRunning, false);
        return;
    }
    if (!ReleaseStuckInterpreter()) {
        ReportEmbeddedPythonError(HeldReport(), false);
        return;
    }
    const std::string home = StripOuterSlashes(m_host.EmbeddedPythonHome());
    if (home.empty()) {
        ReportEmbeddedPythonError(EmbeddedReports::NoHome, true);
        return;
    }
    if (!HomeHoldsLinkedStandardLibrary(home)) {
        ReportEmbeddedPythonError(EmbeddedReports::LibraryNotLoaded(), true);
        return;
    }
    auto start = std::make_shared<TInterpreterStart>(TInterpreterStart::TSettings{
        home, StripOuterSlashes(m_host.EmbeddedScriptsFolder()), m_provenHome, m_reinitialise,
        m_threadsLeftRunning});
    start->Thread()->SetWhenEnded([this, raw = start.get()] {
        if (m_start.get() == raw)
            FinishStart();
    });
    m_start = start;
    TInterpreterStart::Begin(start);
}

void TEmbeddedPython::WaitForStart()
{
    if (m_start)
        WaitForStartWithin(-1);
}

void TEmbeddedPython::FinishStart()
{
    const std::shared_ptr<TInterpreterStart> start = std::exchange(m_start, nullptr);
    if (!start)
        return;
    start->Thread()->SetWhenEnded(nullptr);
    TakeOverStart(*start);
    if (m_enabled)
        m_offByHold = false;
    start->Report(m_host);
    m_host.EmbeddedStartEnded();
}

void TEmbeddedPython::TakeOverStart(const TInterpreterStart& start)
{
    m_enabled = start.Enabled();
    m_handles = start.Handles();
    m_provenHome = start.ProvenHome();
    m_reinitialise = start.NeedsReinitialise();
    m_threadsLeftRunning = start.ThreadsLeftRunning();
    if (m_enabled) {
        m_interpreterThread = start.Thread(); // it waits to stop the interpreter
    } else {
        start.Thread()->thread.join(); // its work is done; what is left of it is its return
    }
}

void TEmbeddedPython::CancelStart()
{
    if (m_start)
        m_start->Cancel();
}

void TEmbeddedPython::AbandonStart()
{
    if (!m_start)
        return;
    const std::shared_ptr<TInterpreterStart> start = std::exchange(m_start, nullptr);
    start->Cancel();
    start->Thread()->SetWhenEnded(nullptr);
    // The start's thread never waits for this one, so its work ends; its reports go
    // unsaid.
    start->Thread()->WaitUntilEnded();
    TakeOverStart(*start);
}

bool TEmbeddedPython::ShutdownEmbeddedPython()
{
    if (GivenOver())
        return false;
    if (m_start) {
        CancelStart();
        WaitForStart();
        if (GivenOver())
            return false;
    }
    // A stop is under way below on the stack (this came from an event during one of its
    // waits): it goes on, within its limits.
    if (m_stopping)
        return false;
    // The running call is still on the stack below this one: a script is interrupted,
    // and the stop follows once its wait has ended.
    if (m_call) {
        m_stopAfterCall = true;
        InterruptScript();
        return false;
    }
    if (!ReleaseStuckInterpreter())
        return false;
    m_reinitialise = false;
    m_stopping = true;
    const bool deinitialized = m_handles->communicateFunction == nullptr || CommunicateIsOk("DeInitialize", "");
    // A "DeInitialize" given up on leaves the interpreter held (reported): it cannot stop.
    if (!m_stuck) {
        if (!deinitialized)
            ReportEmbeddedPythonError("Failed to call Python_Run_CommunicateFunc_IsOk(\"DeInitialize\").", false);
        StopInterpreter();
    }
    m_stopping = false;
    return false;
}

void TEmbeddedPython::StopInterpreter()
{
    if (m_stuck)
        return; // CPython cannot stop while a thread runs inside it
    if (m_callThread) {
        m_callThread->Retire(true); // idle: no call runs while the interpreter stops
        m_callThread.reset();
    }
    if (m_interpreterThread) {
        // The thread that started the interpreter stops it; nothing runs in it meanwhile,
        // so the wait is as short as the stop itself, unless a script left a thread
        // running that the stop waits for. The windows answer meanwhile; what their
        // events ask of the bridge finds it off.
        const std::shared_ptr<TWorkerWait> wait = m_interpreterThread->AskStop();
        m_stopWait = wait;
        const bool stopped = WaitWithin(*wait, m_stopLimitMilliseconds);
        m_stopWait.reset();
        if (stopped) {
            m_interpreterThread->thread.join();
        } else {
            LeaveInterpreterBehind();
        }
        m_interpreterThread.reset();
    }
    m_handles->module = m_handles->runFunction = m_handles->communicateFunction = nullptr;
    m_workingFolder.clear();
    m_enabled = false;
}

void TEmbeddedPython::LeaveInterpreterBehind()
{
    m_interpreterThread->thread.detach();
    // The stopping thread keeps these handles; the bridge goes on with empty ones.
    m_handles = std::make_shared<Handles>();
    m_leftInterpreter = m_interpreterThread;
    m_offByHold = true;
    if (m_programEnding)
        ProgramEnd::NoteThreadLeftBehind();
    m_host.LogMessage(LeftBehindMessage(m_threadsLeftRunning > 0, m_programEnding));
}

bool TEmbeddedPython::LeftInterpreterStopped()
{
    if (!m_leftInterpreter)
        return true;
    if (!m_leftInterpreter->Stopped())
        return false;
    m_leftInterpreter.reset();
    m_host.LogMessage("The embedded Python interpreter that did not stop in time has stopped.");
    return true;
}

bool TEmbeddedPython::HeldByLeftInterpreter()
{
    return !GivenOver() && !LeftInterpreterStopped();
}

void TEmbeddedPython::SwitchOffForProgramEnd(int stopMilliseconds)
{
    m_stopLimitMilliseconds = stopMilliseconds;
    m_programEnding = true;
    // What was left behind earlier may still run: the process ends around it.
    if (m_leftInterpreter && !m_leftInterpreter->Stopped())
        ProgramEnd::NoteThreadLeftBehind();
    if (m_stuck && !m_stuck->Ended())
        ProgramEnd::NoteThreadLeftBehind();
    // The close came from an event handled while a stop or a command waits: that wait
    // is cut short.
    if (m_stopWait) {
        m_stopWait->LimitWait(stopMilliseconds);
        return;
    }
    if (m_call && !m_call->script)
        m_call->done->LimitWait(stopMilliseconds);
    // A start under way gets the stop's time to end; the mvqembedder module it imports
    // is a file of the user's scripts folder, and nothing interrupts an import.
    if (m_start && !GivenOver()) {
        CancelStart();
        if (!WaitForStartWithin(stopMilliseconds)) {
            LeaveStartBehind();
            return;
        }
    }
    SetEmbeddedPythonEnabled(false);
}

bool TEmbeddedPython::WaitForStartWithin(int milliseconds)
{
    const std::shared_ptr<TInterpreterStart> start = m_start;
    if (const std::shared_ptr<TWorkerWait> wait = start->Thread()->AddWaiter()) {
        m_startWaits.push_back(wait);
        const bool ended = WaitWithin(*wait, milliseconds);
        std::erase(m_startWaits, wait);
        if (!ended)
            return false;
    }
    // An event handled during the wait may have finished it already.
    if (m_start == start)
        FinishStart();
    return true;
}

bool TEmbeddedPython::IsEnabled() const
{
    // A start whose wait was given up is not on until the calling thread has finished it.
    return !GivenOver() && !m_start && m_enabled;
}

bool TEmbeddedPython::NeedsReinitialise() const
{
    return !GivenOver() && m_reinitialise;
}

void TEmbeddedPython::LeaveStartBehind()
{
    const std::shared_ptr<TInterpreterStart> start = std::exchange(m_start, nullptr);
    start->Thread()->SetWhenEnded(nullptr); // its end posts nothing
    start->Thread()->thread.detach();
    m_startLeft = true;
    ProgramEnd::NoteThreadLeftBehind();
    start->Thread()->ReleaseWaiters();
    m_host.LogMessage("The embedded Python interpreter was still starting when the program ended: its start is left "
                      "to the end of the program.");
}

bool TEmbeddedPython::Stopping() const
{
    return m_stopping || m_stopWait;
}

bool TEmbeddedPython::GivenOver() const
{
    return m_startLeft || m_stopWait;
}

void TEmbeddedPython::ReloadEmbeddedPython()
{
    // Asked again from an event while a reload or another stop waits: that restart is
    // under way, and the one that runs it says what it did once it has.
    if (m_reloading || Stopping())
        return;
    m_reloading = true;
    struct ReloadEnd {
        bool& reloading;
        ~ReloadEnd() { reloading = false; }
    } reloadEnd{m_reloading};
    WaitForStart();
    if (GivenOver())
        return;
    // An interpreter that a call given up on, or a stop left behind, held is one to
    // reload too, also once that has ended: the user asks because of it.
    if (!m_offByHold && !IsEnabled())
        return;
    // The stop itself may find the interpreter held (its "DeInitialize" or its stop
    // does not end in time).
    SetEmbeddedPythonEnabled(false);
    std::string text;
    if (const std::string why = HeldReport(); !why.empty())
        text = "The embedded Python engine/scripts could not be reloaded. " + why;
    else if (SetEmbeddedPythonEnabled(true))
        text = "The embedded Python engine/scripts has been reloaded.";
    else
        text = "The embedded Python engine/scripts could not be reloaded: its start failed.";
    m_host.LogMessage(text);
    m_host.SetStatus(text);
}

std::string TEmbeddedPython::HeldReport()
{
    if (!LeftInterpreterStopped())
        return EmbeddedReports::LeftRunning;
    if (!ReleaseStuckInterpreter())
        return m_stuck->script ? EmbeddedReports::StillHeldByScript : EmbeddedReports::HeldByThread;
    return "";
}

bool TEmbeddedPython::CallModule(TInterpreterHandles::Object* function, const std::string& first,
                                 const std::string& second, std::string& answer, const TModuleCallReports& reports,
                                 CallKind kind)
{
    if (function == nullptr) {
        ReportEmbeddedPythonError(reports.call, reports.showCall);
        m_reinitialise = true;
        return false;
    }
    TModuleCallResult result;
    if (!CallOnCallThread(function, first, second, kind, result))
        return false;
    m_threadsLeftRunning = result.threadsLeftRunning;
    const bool success = TakeModuleCallResult(result, reports, m_host, answer);
    if (!success)
        m_reinitialise = true;
    if (m_stopAfterCall) {
        m_stopAfterCall = false;
        ShutdownEmbeddedPython();
    }
    return success;
}

bool TEmbeddedPython::CallOnCallThread(TInterpreterHandles::Object* function, const std::string& first,
                                       const std::string& second, CallKind kind, TModuleCallResult& result)
{
    if (!m_callThread)
        m_callThread = TInterpreterCallThread::Start();
    auto call = std::make_shared<TModuleCall>(function, first, second, kind == CallKind::Script);
    call->callThread = m_callThread;
    m_call = call;
    if (call->script)
        m_scriptHanded = true;
    m_callThread->Hand(call);
    // A script runs as long as it takes, until its abort; a command answers at once
    // unless a thread that a script left running keeps the interpreter's lock.
    const bool ended = WaitWithin(*call->done, call->script ? -1 : m_stopLimitMilliseconds);
    m_call.reset();
    if (!ended) {
        GiveUpOnCall(call);
        return false;
    }
    call->LetInterrupterGo();
    result = call->result;
    return true;
}

std::string TEmbeddedPython::Communicate(const std::string& command, const std::string& argument)
{
    WaitForStart();
    // One call at a time: a command asked for by an event during a call's wait finds
    // the interpreter busy.
    if (!IsEnabled() || m_call)
        return ModuleCallReports::NotEnabled;
    std::string answer;
    if (!CallModule(m_handles->communicateFunction, command, argument, answer, ModuleCallReports::Communicate,
                    CallKind::Command))
        answer.clear();
    return answer;
}

bool TEmbeddedPython::CommunicateIsOk(const std::string& command, const std::string& argument)
{
    return Communicate(command, argument) == "ok";
}

bool TEmbeddedPython::RunEmbeddedScript(const std::string& program, const std::string& arguments,
                                        std::string& output, const std::string& workingFolder)
{
    output.clear();
    m_abortAsked = false;
    m_scriptHanded = false;
    WaitForStart();
    // One script at a time, even from an event handler during the wait.
    if (m_abortAsked || GivenOver() || m_call)
        return false;
    if (m_reinitialise)
        SetEmbeddedPythonEnabled(false);
    // An abort may come during each wait here (the start, a restart's stop, a command),
    // so the flag is read after each.
    if (m_abortAsked || !SetEmbeddedPythonEnabled(true) || m_abortAsked)
        return false;
    // The module keeps the folder for every later script until the interpreter stops.
    if (!workingFolder.empty() && workingFolder != m_workingFolder) {
        m_workingFolder = CommunicateIsOk("SetWorkingFolder", workingFolder) ? workingFolder : std::string();
        if (m_abortAsked || !IsEnabled())
            return false;
    }
    if (!CallModule(m_handles->runFunction, program, arguments, output, ModuleCallReports::RunScript,
                    CallKind::Script)) {
        output.clear();
        return false;
    }
    return true;
}

void TEmbeddedPython::InterruptScript(int graceMilliseconds)
{
    if (!m_call || !m_call->script) {
        // A run's start, a restart's stop or a command may be waited for: the wait is
        // cut short, and the script is not run after it. A start is given up at once
        // (it goes on, for the next run), since nothing interrupts a module's import.
        // A command is not interrupted: it answers at once unless a thread that a
        // script left running keeps the interpreter, which no interruption changes.
        m_abortAsked = true;
        for (const std::shared_ptr<TWorkerWait>& wait : m_startWaits)
            wait->LimitWait(0);
        if (m_stopWait)
            m_stopWait->LimitWait(graceMilliseconds);
        if (m_call)
            m_call->done->LimitWait(graceMilliseconds);
        return;
    }
    if (!m_call->interrupter.joinable())
        StartInterruption(m_call);
    m_call->done->LimitWait(graceMilliseconds);
}

void TEmbeddedPython::GiveUpOnCall(const std::shared_ptr<TModuleCall>& call)
{
    call->abandoned = true; // not made at all when its thread has not begun it yet
    call->LetInterrupterGo();
    // It leaves the interpreter once the call ends; the next start makes a new one.
    call->callThread->Retire(false);
    if (m_callThread == call->callThread)
        m_callThread.reset();
    m_stuck = call;
    m_offByHold = true;
    m_stopAfterCall = false;
    m_enabled = false;
    m_reinitialise = true;
    // The process ends around it (ProgramEnd).
    if (m_programEnding)
        ProgramEnd::NoteThreadLeftBehind();
    if (call->script) {
        ReportEmbeddedPythonError("The script did not stop when it was aborted; it is left running inside the "
                                  "embedded Python interpreter.",
                                  false);
        m_host.SetStatus(EmbeddedReports::StillHeldByScript);
    } else {
        ReportEmbeddedPythonError("The embedded Python interpreter did not answer \"" + call->first + "\" in time" +
                                      (m_threadsLeftRunning > 0 ? ": a thread that a script left running keeps it busy."
                                                                : "."),
                                  false);
        m_host.SetStatus(EmbeddedReports::HeldByThread);
    }
}

bool TEmbeddedPython::ReleaseStuckInterpreter()
{
    if (!m_stuck)
        return true;
    if (!m_stuck->Ended())
        return false;
    const bool script = m_stuck->script;
    m_stuck.reset();
    m_host.LogMessage(script ? "The script that did not stop when it was aborted has ended; the embedded Python "
                               "interpreter it held is stopped."
                             : "The call that the embedded Python interpreter did not answer in time has ended; "
                               "the interpreter is stopped.");
    StopInterpreter();
    return true;
}

bool TEmbeddedPython::HeldByStuckScript()
{
    return !GivenOver() && !ReleaseStuckInterpreter();
}

bool TEmbeddedPython::StuckCallIsScript() const
{
    return m_stuck && m_stuck->script;
}

std::string TEmbeddedPython::TakeEmbeddedOutput()
{
    WaitForStart();
    if (!IsEnabled())
        return "EMBEDDED PYTHON ERROR: INTERNALCERROR:PythonEmbeddingNotEnabled";
    return Communicate("GetClearStdOutErr", "");
}

void TEmbeddedPython::ReportEmbeddedPythonError(const std::string& text, bool show)
{
    ::ReportEmbeddedPythonError(m_host, text, show);
}

std::string TEmbeddedPython::SearchPathPrefix(const std::string& home, const std::string& scriptsFolder)
{
    return InterpreterSearchPathPrefix(home, scriptsFolder);
}
