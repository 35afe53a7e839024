// Python.h, which this header includes, has to come before any other header (it sets
// feature macros that the system headers read, and Qt's "slots" would clash with its
// structures).
#include "PythonLibrary.h"

#include "EmbeddedPython.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Kvutils_commandparse.h"
#include "Kvutils_mini.h"
#include "Kvutils_win.h"
#include "ProgramEnd.h"
#include "PythonLocation.h"
#include "PythonHomeProbe.h"
#include "WorkerWait.h"

// After every Python header: Qt's keywords would clash with their structures.
#include <QCoreApplication>

namespace {

// The library's calls, from the first start on; nothing calls into Python before.
const TPythonApi* g_python = nullptr;

const TPythonApi& Python()
{
    return *g_python;
}

void DecRef(PyObject* object)
{
    Python().Py_DecRef(object); // which takes a null as Py_XDECREF does
}

void ClearRef(PyObject*& object)
{
    PyObject* const released = object;
    object = nullptr;
    DecRef(released);
}

const char* const kModuleName = "mvqembedder";
const char* const kRunFunctionName = "MvqGlobalCi_RunSimScriptFunc";
const char* const kCommunicateFunctionName = "MvqGlobalCi_Communicate";

const char* const kStillHeldReport =
    "The embedded Python interpreter is still held by a script that did not stop when it was aborted. Scripts run "
    "as separate python3 processes until that script ends or the program is restarted.";

const char* const kLeftRunningReport =
    "The embedded Python interpreter has not stopped yet: a thread that a script left running holds it. Scripts run "
    "as separate python3 processes until that thread ends or the program is restarted.";

const char* const kNoHomeReport =
    "You have configured the program to use an embedded version of Python.\r\n\r\nHowever, the Python directory was "
    "either not configured or could not be found.\r\n\r\n Please adjust your python scripting settings from the "
    "program options dialog.";

std::string LibraryNotLoadedReport()
{
    const std::string library = "lib" + PythonLibFolderName();
    return "You have configured the program to use an embedded version of Python.\r\n\r\nHowever, the Python library (" +
           library + ") could not be loaded.\r\n It comes with the distribution's python3 and " + library +
           " packages, or with the Python directory specified.\r\n\r\nYou will need to install those packages, or "
           "name a Python home\n directory, and go back to the Python script options dialog to try again.";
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

// Text in and out of the interpreter is UTF-8; bytes that are not survive as
// surrogates, so nothing a script receives or returns is lost.
PyObject* MakeText(const std::string& text)
{
    return Python().PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
}

// A NUL byte is dropped, as the process runner drops it from a child's lines: the log
// and the progress dialog would cut a script's report at it.
void AssignWithoutNulBytes(std::string& text, PyObject* bytes)
{
    text.assign(Python().PyBytes_AsString(bytes), static_cast<size_t>(Python().PyBytes_Size(bytes)));
    std::erase(text, '\0');
}

bool TakeText(PyObject* object, std::string& text)
{
    if (PyBytes_Check(object)) {
        AssignWithoutNulBytes(text, object);
        return true;
    }
    if (!PyUnicode_Check(object))
        return false;
    PyObject* bytes = Python().PyUnicode_AsEncodedString(object, "utf-8", "surrogateescape");
    if (bytes == nullptr) {
        Python().PyErr_Clear();
        return false;
    }
    AssignWithoutNulBytes(text, bytes);
    DecRef(bytes);
    return true;
}

std::string JoinPath(const std::vector<std::string>& entries)
{
    std::string text;
    for (const std::string& entry : entries) {
        if (!text.empty())
            text += ":";
        text += entry;
    }
    return text;
}

std::string SysPathText()
{
    PyObject* path = Python().PySys_GetObject("path"); // borrowed
    if (path == nullptr || !PyList_Check(path))
        return "";
    std::vector<std::string> entries;
    for (Py_ssize_t i = 0; i < Python().PyList_Size(path); ++i) {
        std::string entry;
        if (TakeText(Python().PyList_GetItem(path, i), entry))
            entries.push_back(entry);
    }
    return JoinPath(entries);
}

std::vector<std::string> SearchPathEntries(const std::string& home, const std::string& scriptsFolder)
{
    const std::string lib = home + "/lib/" + PythonLibFolderName();
    return {scriptsFolder + "/lib", scriptsFolder, lib + "/site-packages", lib + "/lib-dynload", lib, home};
}

} // namespace

struct TEmbeddedPython::Handles {
    PyThreadState* mainThread = nullptr; // saved while no call runs
    PyObject* module = nullptr;
    PyObject* runFunction = nullptr;
    PyObject* communicateFunction = nullptr;
    std::string home;

    void DropReferences()
    {
        ClearRef(runFunction);
        ClearRef(communicateFunction);
        ClearRef(module);
    }
};

// One call into the module on the worker thread. Shared with the worker and the thread
// that interrupts it, since either may outlive the bridge's interest in it.
struct TEmbeddedPython::RunningCall {
    RunningCall(PyObject* function, std::string first, std::string second)
        : function(function), first(std::move(first)), second(std::move(second))
    {
    }

    PyObject* const function;
    const std::string first;
    const std::string second;
    std::shared_ptr<TWorkerWait> done = std::make_shared<TWorkerWait>();
    std::atomic<unsigned long> pythonThreadId{0};
    // Set and read with the interpreter's lock held: no interruption is sent once the
    // call has returned, where it would hit the error report or the worker's next call.
    bool returned = false;
    std::atomic<bool> interrupterEnded{true};
    std::thread interrupter;
    std::shared_ptr<ScriptWorker> worker;
    // Written by the worker before it finishes.
    bool raised = false;
    bool returnedText = false;
    std::string answer;

    // The interrupter has ended, and the worker has left the interpreter for good.
    bool Ended() const;

    void JoinInterrupter()
    {
        if (interrupter.joinable())
            interrupter.join();
    }
};

// The thread that runs one call after another. Shared with that thread, which a stuck
// script may keep after the bridge has let go of it.
struct TEmbeddedPython::ScriptWorker {
    std::mutex lock;
    std::condition_variable changed;
    std::shared_ptr<RunningCall> next; // handed over, not yet taken
    bool retired = false;              // ends once its current call returns
    std::atomic<bool> left{false};     // it no longer touches Python
    std::thread thread;

    void Hand(const std::shared_ptr<RunningCall>& call)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            next = call;
        }
        changed.notify_one();
    }

    // The worker ends after its current call, if any. Without waitForEnd its thread is
    // let go; with it (a worker without a call) the end is waited for.
    void Retire(bool waitForEnd)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            retired = true;
        }
        changed.notify_one();
        if (!thread.joinable())
            return;
        if (waitForEnd)
            thread.join();
        else
            thread.detach();
    }

    // The next call, or null once retired.
    std::shared_ptr<RunningCall> Take()
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this] { return next != nullptr || retired; });
        std::shared_ptr<RunningCall> call = std::exchange(next, nullptr);
        return retired ? nullptr : call;
    }
};

bool TEmbeddedPython::RunningCall::Ended() const
{
    return interrupterEnded && (!worker || worker->left);
}

namespace {

// One call with the call's own thread state, and the error printed to the process's
// standard error as a call on the user-interface thread would.
void RunCall(TEmbeddedPython::RunningCall& call, unsigned long threadId)
{
    call.pythonThreadId = threadId;
    PyObject* arguments = Python().Py_BuildValue("(NN)", MakeText(call.first), MakeText(call.second));
    PyObject* result = arguments != nullptr ? Python().PyObject_CallObject(call.function, arguments) : nullptr;
    call.returned = true;
    call.raised = result == nullptr;
    if (result != nullptr)
        call.returnedText = TakeText(result, call.answer);
    if (Python().PyErr_Occurred() != nullptr) {
        // Printing a pending SystemExit would end the program.
        if (Python().PyErr_ExceptionMatches(*Python().PyExc_SystemExit))
            Python().PyErr_Clear();
        else
            Python().PyErr_Print();
    }
    DecRef(result);
    DecRef(arguments);
}

// The worker's life: each call handed to it, with a Python thread state made for that
// call alone, as a thread of its own per script had. Thread-local data (an event loop
// set by asyncio, a threading.local in an imported module) and an interruption that
// arrived as the script ended go with it, so no script inherits them from the one
// before; the lock is held only while a call runs.
void RunWorker(const std::shared_ptr<TEmbeddedPython::ScriptWorker>& worker)
{
    while (std::shared_ptr<TEmbeddedPython::RunningCall> call = worker->Take()) {
        const PyGILState_STATE gil = Python().PyGILState_Ensure();
        RunCall(*call, Python().PyThread_get_thread_ident());
        Python().PyGILState_Release(gil);
        call->done->Finish();
    }
    worker->left = true;
}

// Raises KeyboardInterrupt in the worker. It waits for the interpreter's lock, which a
// script stuck in a C call may never give up, so it runs on its own thread.
void InterruptWorker(const std::shared_ptr<TEmbeddedPython::RunningCall>& call)
{
    for (;;) {
        const PyGILState_STATE gil = Python().PyGILState_Ensure();
        const unsigned long id = call->pythonThreadId;
        const bool returned = call->returned;
        if (!returned && id != 0)
            Python().PyThreadState_SetAsyncExc(id, *Python().PyExc_KeyboardInterrupt);
        Python().PyGILState_Release(gil);
        // A worker retired before it took the call never will.
        if (id != 0 || returned || call->worker->left)
            break;
        // The worker has not taken the call yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    call->interrupterEnded = true;
}

// Holds the interpreter's lock for one call from the user-interface thread.
class GilHold
{
public:
    GilHold() : m_state(Python().PyGILState_Ensure()) {}
    ~GilHold() { Python().PyGILState_Release(m_state); }
    GilHold(const GilHold&) = delete;
    GilHold& operator=(const GilHold&) = delete;

private:
    PyGILState_STATE m_state;
};

} // namespace

namespace {

// Set on a start's thread: there the bridge neither waits for the start nor reaches
// the host directly.
thread_local bool t_onStartThread = false;

} // namespace

// The host as the bridge's code calls it. Calls made on a start's thread are kept and
// replayed on the calling thread once the start has ended, so the windows and the
// operations log are touched by that thread only, in the order the start made its
// calls. The folders are read on the calling thread before the start begins.
class TEmbeddedPython::HostRouter : public TEmbeddedPythonHost
{
public:
    explicit HostRouter(TEmbeddedPythonHost& host) : m_host(host) {}

    void KeepScriptsFolder(const std::string& folder) { m_scriptsFolder = folder; }
    // On the calling thread, once the start's thread has ended.
    void Replay()
    {
        // A message shown here runs events, among them, perhaps, the end of a later start.
        std::vector<std::function<void(TEmbeddedPythonHost&)>> kept;
        kept.swap(m_kept);
        for (const auto& call : kept)
            call(m_host);
    }
    void Drop() { m_kept.clear(); }

    std::string EmbeddedPythonHome() override { return t_onStartThread ? std::string() : m_host.EmbeddedPythonHome(); }
    std::string EmbeddedScriptsFolder() override
    {
        return t_onStartThread ? m_scriptsFolder : m_host.EmbeddedScriptsFolder();
    }
    void LogMessage(const std::string& text) override
    {
        Route([text](TEmbeddedPythonHost& host) { host.LogMessage(text); });
    }
    void ShowMessage(const std::string& text) override
    {
        Route([text](TEmbeddedPythonHost& host) { host.ShowMessage(text); });
    }
    void SetStatus(const std::string& text) override
    {
        Route([text](TEmbeddedPythonHost& host) { host.SetStatus(text); });
    }
    void Beep() override
    {
        Route([](TEmbeddedPythonHost& host) { host.Beep(); });
    }
    void EmbeddedStartEnded() override { m_host.EmbeddedStartEnded(); }

private:
    void Route(std::function<void(TEmbeddedPythonHost&)> call)
    {
        if (t_onStartThread)
            m_kept.push_back(std::move(call));
        else
            call(m_host);
    }

    TEmbeddedPythonHost& m_host;
    std::string m_scriptsFolder;
    std::vector<std::function<void(TEmbeddedPythonHost&)>> m_kept; // by the start's thread
};

// A start under way, and then the thread that started a running interpreter: Python's
// threading module takes the thread that imported it for its main thread and, when the
// interpreter stops, waits for that thread to end, so the interpreter stops on it too.
// Shared with that thread and with the application thread's event queue, where the
// start's end is posted.
struct TEmbeddedPython::PendingStart {
    std::thread thread;
    std::atomic<bool> cancelled{false};
    TEmbeddedPython* owner = nullptr; // calling thread only; cleared once finished
    std::mutex lock;
    std::condition_variable changed;
    bool ended = false;     // the start's work is done
    bool stopAsked = false; // the interpreter is to stop
    bool stopped = false;   // the interpreter has stopped
    std::vector<std::shared_ptr<TWorkerWait>> waiters;
    std::shared_ptr<TWorkerWait> stopWait; // the calling thread's wait for the stop

    // The calling thread's wait for the end, or null when it has ended already.
    std::shared_ptr<TWorkerWait> AddWaiter()
    {
        std::lock_guard<std::mutex> hold(lock);
        if (ended)
            return nullptr;
        waiters.push_back(std::make_shared<TWorkerWait>());
        return waiters.back();
    }

    // Without events: only where nothing is replayed.
    void WaitUntilEnded()
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this] { return ended; });
    }

    // Asks the interpreter to stop; the wait returned finishes once it has stopped.
    std::shared_ptr<TWorkerWait> AskStop()
    {
        auto wait = std::make_shared<TWorkerWait>();
        bool stoppedAlready = false;
        {
            std::lock_guard<std::mutex> hold(lock);
            stopAsked = true;
            stoppedAlready = stopped;
            if (!stoppedAlready)
                stopWait = wait;
        }
        changed.notify_all();
        if (stoppedAlready)
            wait->Finish();
        return wait;
    }

    // A start left behind: whoever waits for it stops waiting, though it runs on.
    void ReleaseWaiters()
    {
        std::vector<std::shared_ptr<TWorkerWait>> woken;
        {
            std::lock_guard<std::mutex> hold(lock);
            woken.swap(waiters);
        }
        for (const auto& wait : woken)
            wait->Finish();
    }

    void WaitUntilStopAsked()
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this] { return stopAsked; });
    }

    void MarkStopped()
    {
        std::shared_ptr<TWorkerWait> wait;
        {
            std::lock_guard<std::mutex> hold(lock);
            stopped = true;
            wait.swap(stopWait);
        }
        changed.notify_all();
        if (wait)
            wait->Finish();
    }

    bool Stopped()
    {
        std::lock_guard<std::mutex> hold(lock);
        return stopped;
    }

    // The start's thread, when its work is done: the application thread finishes the
    // start from its event loop, and every waiter wakes.
    static void End(const std::shared_ptr<PendingStart>& start)
    {
        std::vector<std::shared_ptr<TWorkerWait>> woken;
        {
            std::lock_guard<std::mutex> hold(start->lock);
            start->ended = true;
            woken.swap(start->waiters);
        }
        start->changed.notify_all();
        if (QCoreApplication* application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                application,
                [start] {
                    if (start->owner != nullptr && start->owner->m_start == start)
                        start->owner->FinishStart();
                },
                Qt::QueuedConnection);
        }
        for (const auto& wait : woken)
            wait->Finish();
    }
};

TEmbeddedPython::TEmbeddedPython(TEmbeddedPythonHost& host)
    : m_router(std::make_unique<HostRouter>(host)), m_host(*m_router), m_handles(std::make_shared<Handles>())
{
}

TEmbeddedPython::~TEmbeddedPython()
{
    // The owner keeps a bridge that a start left behind still uses (TMainScripting never
    // destroys it); one destroyed all the same stops and waits for nothing.
    if (m_startLeft)
        return;
    AbandonStart();
    if (m_enabled)
        ShutdownEmbeddedPython();
    else
        ReleaseStuckInterpreter(); // a script still held is left to the end of the process
    // The interpreter of a script still held is never stopped: its thread waits on.
    if (m_interpreterThread)
        m_interpreterThread->thread.detach();
}

std::string TEmbeddedPython::SearchPathPrefix(const std::string& home, const std::string& scriptsFolder)
{
    return JoinPath(SearchPathEntries(home, scriptsFolder));
}

bool TEmbeddedPython::SetEmbeddedPythonEnabled(bool on)
{
    if (GivenOver())
        return false;
    if (m_start && !t_onStartThread) {
        if (!on)
            CancelStart();
        WaitForStart();
        if (GivenOver())
            return false;
        // The start that was under way was this attempt: a failed one is not repeated.
        if (on)
            return m_enabled;
    }
    if (on != m_enabled) {
        if (on)
            InitEmbeddedPython();
        else
            ShutdownEmbeddedPython();
    }
    return m_enabled;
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
    if (GivenOver() || m_enabled || m_start)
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
        ReportEmbeddedPythonError(kLeftRunningReport, false);
        return;
    }
    if (!ReleaseStuckInterpreter()) {
        ReportEmbeddedPythonError(kStillHeldReport, false);
        return;
    }
    const std::string home = StripOuterSlashes(m_host.EmbeddedPythonHome());
    if (home.empty()) {
        ReportEmbeddedPythonError(kNoHomeReport, true);
        return;
    }
    if (!HomeHoldsLinkedStandardLibrary(home)) {
        ReportEmbeddedPythonError(LibraryNotLoadedReport(), true);
        return;
    }
    m_router->KeepScriptsFolder(StripOuterSlashes(m_host.EmbeddedScriptsFolder()));
    auto start = std::make_shared<PendingStart>();
    start->owner = this;
    m_start = start;
    start->thread = std::thread(StartThreadMain, this, start, home);
}

void TEmbeddedPython::StartThreadMain(TEmbeddedPython* bridge, std::shared_ptr<PendingStart> start, std::string home)
{
    t_onStartThread = true;
    bridge->RunStart(home, start->cancelled);
    const bool running = bridge->m_enabled;
    // Taken while the bridge waits for this start: a stop left behind keeps them.
    const std::shared_ptr<Handles> handles = bridge->m_handles;
    PendingStart::End(start);
    if (!running)
        return;
    start->WaitUntilStopAsked();
    FinalizeInterpreter(*handles);
    start->MarkStopped();
}

void TEmbeddedPython::RunStart(const std::string& home, const std::atomic<bool>& cancelled)
{
    if (!HomeProven(home, &cancelled) || cancelled || !PythonLibraryLoaded() || cancelled)
        return;
    try {
        if (StartInterpreter(home) && LoadEmbedderModule())
            AnnounceModule(StripOuterSlashes(m_host.EmbeddedScriptsFolder()));
    } catch (...) {
        m_host.ShowMessage("EXCEPTION Py_Initialize");
        ReportEmbeddedPythonError("Exception while trying to initialize embedded python.", true);
        if (m_enabled)
            ShutdownEmbeddedPython();
        m_enabled = false;
    }
    if (m_enabled)
        m_reinitialise = false;
}

void TEmbeddedPython::WaitForStart()
{
    if (m_start && !t_onStartThread)
        WaitForStartWithin(-1);
}

void TEmbeddedPython::FinishStart()
{
    const std::shared_ptr<PendingStart> start = std::exchange(m_start, nullptr);
    if (!start)
        return;
    start->owner = nullptr;
    KeepOrEndStartThread(start);
    m_router->Replay();
    m_host.EmbeddedStartEnded();
}

void TEmbeddedPython::KeepOrEndStartThread(const std::shared_ptr<PendingStart>& start)
{
    if (m_enabled) {
        m_interpreterThread = start; // it waits to stop the interpreter
    } else {
        start->thread.join(); // its work is done; what is left of it is its return
    }
}

void TEmbeddedPython::CancelStart()
{
    if (m_start)
        m_start->cancelled = true;
}

void TEmbeddedPython::AbandonStart()
{
    if (!m_start)
        return;
    const std::shared_ptr<PendingStart> start = std::exchange(m_start, nullptr);
    start->cancelled = true;
    start->owner = nullptr;
    // The start's thread never waits for this one, so its work ends.
    start->WaitUntilEnded();
    KeepOrEndStartThread(start);
    m_router->Drop();
}

bool TEmbeddedPython::HomeProven(const std::string& home, const std::atomic<bool>* cancelled)
{
    if (home == m_provenHome)
        return true;
    const PythonHomeProof proof = ProvePythonHome(home, LinkedPythonPrefix(), PythonHomeProofTimeoutMs, cancelled);
    if (proof.cancelled)
        return false;
    if (!proof.started) {
        m_host.LogMessage("A separate Python start with the home " + home + " failed: " + proof.report);
        ReportEmbeddedPythonError("Tried to initialized embedded python but failed.", true);
        return false;
    }
    m_provenHome = home;
    return true;
}

bool TEmbeddedPython::PythonLibraryLoaded()
{
    if (g_python != nullptr)
        return true;
    std::string error;
    g_python = LoadPythonLibrary(error);
    if (g_python == nullptr) {
        m_host.LogMessage("Loading " + PythonLibraryName() + " failed: " + error);
        ReportEmbeddedPythonError(LibraryNotLoadedReport(), true);
    }
    return g_python != nullptr;
}

bool TEmbeddedPython::StartInterpreter(const std::string& home)
{
    PyPreConfig preconfig;
    Python().PyPreConfig_InitIsolatedConfig(&preconfig);
    preconfig.utf8_mode = 1; // as the child processes get PYTHONUTF8=1
    PyStatus status = Python().Py_PreInitialize(&preconfig);
    if (!Python().PyStatus_Exception(status)) {
        PyConfig config;
        Python().PyConfig_InitIsolatedConfig(&config);
        config.write_bytecode = 0;
        config.install_signal_handlers = 0;
        config.parse_argv = 0;
        status = Python().PyConfig_SetBytesString(&config, &config.home, home.c_str());
        if (!Python().PyStatus_Exception(status))
            status = Python().Py_InitializeFromConfig(&config);
        Python().PyConfig_Clear(&config);
    }
    m_enabled = !Python().PyStatus_Exception(status) && Python().Py_IsInitialized() != 0;
    if (!m_enabled) {
        ReportEmbeddedPythonError("Tried to initialized embedded python but failed.", true);
        return false;
    }
    m_handles->home = home;
    m_host.LogMessage("Initializing embedded Python (" + home + ").");
    ExtendSearchPath(home, StripOuterSlashes(m_host.EmbeddedScriptsFolder()));
    m_handles->mainThread = Python().PyEval_SaveThread();
    return true;
}

void TEmbeddedPython::AnnounceModule(const std::string& scriptsFolder)
{
    m_host.LogMessage("Embedded python reports EARLY search path: " + SearchPathText());
    Communicate("AddStuffFromHomeDir", StripOuterSlashes(m_handles->home));
    Communicate("AddStuffFromScriptBaseDir", scriptsFolder);
    m_host.LogMessage("Embedded python reports late search path: " + SearchPathText());
    m_host.LogMessage("Embedded python reports python home: " + m_handles->home);
    m_host.LogMessage("Embedded python info: " + Communicate("GetInfo", ""));
}

std::string TEmbeddedPython::SearchPathText()
{
    if (!m_enabled)
        return "";
    GilHold gil;
    return SysPathText();
}

void TEmbeddedPython::ExtendSearchPath(const std::string& home, const std::string& scriptsFolder)
{
    const std::vector<std::string> entries = SearchPathEntries(home, scriptsFolder);
    PyObject* path = Python().PySys_GetObject("path"); // borrowed
    std::string own = SysPathText();
    m_host.LogMessage("Pre-init setting python path to: " + JoinPath(entries) + (own.empty() ? "" : ":") + own + ".");
    if (path != nullptr && PyList_Check(path)) {
        for (size_t i = 0; i < entries.size(); ++i) {
            PyObject* entry = MakeText(entries[i]);
            if (entry == nullptr || Python().PyList_Insert(path, static_cast<Py_ssize_t>(i), entry) != 0)
                Python().PyErr_Clear();
            DecRef(entry);
        }
    }
    m_host.LogMessage("Confirming search path: " + SysPathText());
}

bool TEmbeddedPython::LoadEmbedderModule()
{
    const char* missing = nullptr;
    {
        GilHold gil;
        m_handles->module = Python().PyImport_ImportModule(kModuleName);
        if (m_handles->module != nullptr) {
            m_handles->runFunction = Python().PyObject_GetAttrString(m_handles->module, kRunFunctionName);
            if (m_handles->runFunction == nullptr) {
                missing = kRunFunctionName;
            } else {
                m_handles->communicateFunction = Python().PyObject_GetAttrString(m_handles->module, kCommunicateFunctionName);
                if (m_handles->communicateFunction == nullptr)
                    missing = kCommunicateFunctionName;
            }
        }
    }
    if (m_handles->module == nullptr) {
        ReportEmbeddedPythonError("Initialized Embedded Python, but failed to import MvqEmbedderModule.", true);
        ShutdownEmbeddedPython();
        return false;
    }
    if (missing != nullptr) {
        ReportEmbeddedPythonError(
            std::string("Initialized Embedded Python, found embedder module, but failed to find function ") + missing +
                ".",
            true);
        ShutdownEmbeddedPython();
        return false;
    }
    if (!CommunicateIsOk("Initialize", "")) {
        ReportEmbeddedPythonError("Initialized Embedded Python, found embedder module, but failed to call "
                                  "Python_Run_CommunicateFunc_IsOk(\"Initialize\").",
                                  true);
        ShutdownEmbeddedPython();
        return false;
    }
    return true;
}

bool TEmbeddedPython::ShutdownEmbeddedPython()
{
    if (GivenOver())
        return false;
    if (m_start && !t_onStartThread) {
        CancelStart();
        WaitForStart();
        if (GivenOver())
            return false;
    }
    // The running script's call is still on the stack below this one: it is
    // interrupted, and the stop follows once its wait has ended.
    if (m_call) {
        m_stopAfterCall = true;
        InterruptScript();
        return false;
    }
    if (!ReleaseStuckInterpreter())
        return false;
    m_reinitialise = false;
    if (m_handles->communicateFunction != nullptr && !CommunicateIsOk("DeInitialize", ""))
        ReportEmbeddedPythonError("Failed to call Python_Run_CommunicateFunc_IsOk(\"DeInitialize\").", false);
    StopInterpreter();
    return false;
}

void TEmbeddedPython::StopInterpreter()
{
    if (m_stuck)
        return; // CPython cannot stop while a thread runs inside it
    if (m_worker) {
        m_worker->Retire(true); // idle: no call runs while the interpreter stops
        m_worker.reset();
    }
    if (t_onStartThread || !m_interpreterThread) {
        FinalizeInterpreter(*m_handles);
    } else {
        // The thread that started the interpreter stops it; nothing runs in it meanwhile,
        // so the wait is as short as the stop itself, unless a script left a thread
        // running that the stop waits for. The windows answer meanwhile; what their
        // events ask of the bridge finds it off.
        const std::shared_ptr<TWorkerWait> wait = m_interpreterThread->AskStop();
        wait->LimitWait(m_stopLimitMilliseconds);
        m_stopWait = wait;
        const bool stopped = wait->Wait();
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
    if (m_programEnding)
        ProgramEnd::NoteThreadLeftBehind();
    m_host.LogMessage("The embedded Python interpreter did not stop in time: a thread that a script left running "
                      "holds it. It stops once that thread ends; until then scripts run as separate python3 "
                      "processes.");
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
    // An interpreter left behind earlier may still be stopping: the process ends around it.
    if (m_leftInterpreter && !m_leftInterpreter->Stopped())
        ProgramEnd::NoteThreadLeftBehind();
    // The close came from an event handled while a stop waits: that wait is cut short.
    if (m_stopWait) {
        m_stopWait->LimitWait(stopMilliseconds);
        return;
    }
    // A start under way gets the stop's time to end; the mvqembedder module it imports
    // is a file of the user's scripts folder, and nothing interrupts an import.
    if (m_start && !t_onStartThread && !GivenOver()) {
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
    const std::shared_ptr<PendingStart> start = m_start;
    if (const std::shared_ptr<TWorkerWait> wait = start->AddWaiter()) {
        if (milliseconds >= 0)
            wait->LimitWait(milliseconds);
        if (!wait->Wait())
            return false;
    }
    // An event handled during the wait may have finished it already.
    if (m_start == start)
        FinishStart();
    return true;
}

bool TEmbeddedPython::IsEnabled() const
{
    return !GivenOver() && m_enabled;
}

bool TEmbeddedPython::NeedsReinitialise() const
{
    return !GivenOver() && m_reinitialise;
}

void TEmbeddedPython::LeaveStartBehind()
{
    const std::shared_ptr<PendingStart> start = std::exchange(m_start, nullptr);
    start->owner = nullptr; // its end, posted to the event queue, finishes nothing
    start->thread.detach();
    m_startLeft = true;
    ProgramEnd::NoteThreadLeftBehind();
    start->ReleaseWaiters();
    m_host.LogMessage("The embedded Python interpreter was still starting when the program ended: its start is left "
                      "to the end of the program.");
}

bool TEmbeddedPython::GivenOver() const
{
    return !t_onStartThread && (m_startLeft || m_stopWait);
}

void TEmbeddedPython::FinalizeInterpreter(Handles& handles)
{
    if (handles.mainThread != nullptr) {
        Python().PyEval_RestoreThread(handles.mainThread);
        handles.mainThread = nullptr;
    }
    if (Python().Py_IsInitialized()) {
        handles.DropReferences();
        Python().Py_FinalizeEx();
    }
}

void TEmbeddedPython::ReloadEmbeddedPython()
{
    WaitForStart();
    if (!IsEnabled())
        return;
    SetEmbeddedPythonEnabled(false);
    if (SetEmbeddedPythonEnabled(true))
        m_host.SetStatus("The embedded Python engine/scripts has been reloaded.");
}

bool TEmbeddedPython::CallModule(void* function, const std::string& first, const std::string& second,
                                 std::string& answer, const CallReports& reports)
{
    bool success = false;
    GilHold gil;
    if (function == nullptr) {
        ReportEmbeddedPythonError(reports.call, reports.showCall);
        m_reinitialise = true;
        return false;
    }
    PyObject* arguments = Python().PyTuple_New(2);
    PyObject* firstText = MakeText(first);
    PyObject* secondText = firstText != nullptr ? MakeText(second) : nullptr;
    if (firstText == nullptr)
        ReportEmbeddedPythonError(reports.argument1, reports.showArgument1);
    else if (secondText == nullptr)
        ReportEmbeddedPythonError(reports.argument2, false);
    if (arguments != nullptr && firstText != nullptr && secondText != nullptr) {
        Python().PyTuple_SetItem(arguments, 0, firstText); // the tuple takes both texts over
        Python().PyTuple_SetItem(arguments, 1, secondText);
        firstText = secondText = nullptr;
        PyObject* result = Python().PyObject_CallObject(static_cast<PyObject*>(function), arguments);
        if (result == nullptr)
            ReportEmbeddedPythonError(reports.call, reports.showCall); // prints the pending traceback
        else
            success = TakeText(result, answer);
        DecRef(result);
    }
    DecRef(firstText);
    DecRef(secondText);
    DecRef(arguments);
    if (!success) {
        Python().PyErr_Clear();
        m_reinitialise = true;
    }
    return success;
}

std::string TEmbeddedPython::Communicate(const std::string& command, const std::string& argument)
{
    WaitForStart();
    if (!IsEnabled())
        return "ERROR: EMBEDDED PYTHON NOT ENABLED";
    static const CallReports reports = {
        "Failed to create argument 1 for invoking Python_Run_CommunicateFunc.", true,
        "Failed to create argument 2 for invoking Python_Run_CommunicateFunc.",
        "Failed during call PythonEmbed_PyObject_MvqEmbedder_Func_Communicate.", true};
    std::string answer;
    if (!CallModule(m_handles->communicateFunction, command, argument, answer, reports))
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
    WaitForStart();
    if (GivenOver() || m_call)
        return false; // one script at a time, even from an event handler during the wait
    if (m_reinitialise)
        SetEmbeddedPythonEnabled(false);
    if (m_abortAsked || !SetEmbeddedPythonEnabled(true))
        return false;
    // The module keeps the folder for every later script until the interpreter stops.
    if (!workingFolder.empty() && workingFolder != m_workingFolder)
        m_workingFolder = CommunicateIsOk("SetWorkingFolder", workingFolder) ? workingFolder : std::string();
    static const CallReports reports = {
        "Failed to create argument 1 for invoking Python_Run_MvqEmbedderRunSimFunc.", false,
        "Failed to create argument 2 for invoking Python_Run_MvqEmbedderRunSimFunc.",
        "Failed during call PythonEmbed_PyObject_MvqEmbedder_Func_RunSim.", false};
    if (!CallModuleOnWorker(m_handles->runFunction, program, arguments, output, reports)) {
        output.clear();
        return false;
    }
    return true;
}

bool TEmbeddedPython::CallModuleOnWorker(void* function, const std::string& first, const std::string& second,
                                         std::string& answer, const CallReports& reports)
{
    if (function == nullptr) {
        ReportEmbeddedPythonError(reports.call, reports.showCall);
        m_reinitialise = true;
        return false;
    }
    if (!m_worker) {
        m_worker = std::make_shared<ScriptWorker>();
        m_worker->thread = std::thread(RunWorker, m_worker);
    }
    auto call = std::make_shared<RunningCall>(static_cast<PyObject*>(function), first, second);
    call->worker = m_worker;
    m_call = call;
    m_worker->Hand(call);
    const bool ended = call->done->Wait();
    m_call.reset();
    if (!ended) {
        GiveUpOnCall(call);
        return false;
    }
    // The interrupter cannot wait long now: the worker has let go of the interpreter's
    // lock, and this thread holds none of it.
    call->JoinInterrupter();
    const bool success = call->returnedText;
    if (success)
        answer = call->answer;
    else
        m_reinitialise = true;
    if (call->raised)
        ReportEmbeddedPythonError(reports.call, reports.showCall); // the traceback is printed already
    if (m_stopAfterCall) {
        m_stopAfterCall = false;
        ShutdownEmbeddedPython();
    }
    return success;
}

void TEmbeddedPython::InterruptScript(int graceMilliseconds)
{
    if (!m_call) {
        // A run's restart may be waiting for the old interpreter's stop: the wait is
        // cut short, and the script is not run after it.
        m_abortAsked = true;
        if (m_stopWait)
            m_stopWait->LimitWait(graceMilliseconds);
        return;
    }
    if (!m_call->interrupter.joinable()) {
        m_call->interrupterEnded = false;
        m_call->interrupter = std::thread(InterruptWorker, m_call);
    }
    m_call->done->LimitWait(graceMilliseconds);
}

void TEmbeddedPython::GiveUpOnCall(const std::shared_ptr<RunningCall>& call)
{
    if (call->interrupter.joinable())
        call->interrupter.detach();
    // It leaves the interpreter once the script ends; the next start makes a new one.
    call->worker->Retire(false);
    if (m_worker == call->worker)
        m_worker.reset();
    m_stuck = call;
    m_stopAfterCall = false;
    m_enabled = false;
    m_reinitialise = true;
    ReportEmbeddedPythonError("The script did not stop when it was aborted; it is left running inside the embedded "
                              "Python interpreter.",
                              false);
    m_host.SetStatus(kStillHeldReport);
}

bool TEmbeddedPython::ReleaseStuckInterpreter()
{
    if (!m_stuck)
        return true;
    if (!m_stuck->Ended())
        return false;
    m_stuck.reset();
    m_host.LogMessage("The script that did not stop when it was aborted has ended; the embedded Python "
                      "interpreter it held is stopped.");
    StopInterpreter();
    return true;
}

bool TEmbeddedPython::HeldByStuckScript()
{
    return !GivenOver() && !ReleaseStuckInterpreter();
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
    m_host.Beep();
    const std::string report = "EMBEDDED PYTHON ERROR: " + text;
    if (m_enabled && Python().Py_IsInitialized()) {
        GilHold gil;
        if (Python().PyErr_Occurred() != nullptr)
            Python().PyErr_Print();
    }
    m_host.LogMessage(report);
    if (show)
        m_host.ShowMessage(report);
}
