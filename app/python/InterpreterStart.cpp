// The start's thread: it starts the interpreter, imports the module and introduces it,
// then waits until the interpreter is to stop, and stops it. Its calls into the module
// are made here at once; its reports are kept for the calling thread.

// Python.h, which this header includes, has to come before any other header.
#include "PythonObjects.h"

#include "InterpreterStart.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EmbeddedReports.h"
#include "Kvutils_commandparse.h"
#include "ModuleCallReports.h"
#include "PythonHomeProbe.h"
#include "PythonLocation.h"

using namespace InInterpreter;

namespace {

// LoadEmbedderModule imports this module through the search path that ExtendSearchPath sets up,
// and the start fails unless both functions below exist in it.
const char* const kModuleName = "mvqembedder";
const char* const kRunFunctionName = "MvqGlobalCi_RunSimScriptFunc";
const char* const kCommunicateFunctionName = "MvqGlobalCi_Communicate";

// The scripts' folders come first, so their modules shadow same-named ones under the home. For
// home /opt/py and scripts /s, this gives /s/lib, /s, then site-packages, lib-dynload and the
// version folder under /opt/py/lib, and finally /opt/py.
std::vector<std::string> SearchPathEntries(const std::string& home, const std::string& scriptsFolder)
{
    const std::string lib = home + "/lib/" + PythonLibFolderName();
    return {scriptsFolder + "/lib", scriptsFolder, lib + "/site-packages", lib + "/lib-dynload", lib, home};
}

// The colon goes in only once the text is non-empty, so an empty list gives an empty string.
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

} // namespace

std::string InterpreterSearchPathPrefix(const std::string& home, const std::string& scriptsFolder)
{
    return JoinPath(SearchPathEntries(home, scriptsFolder));
}

// Both counters start from the bridge's values and change only through this start's module calls.
TInterpreterStart::TInterpreterStart(TSettings settings)
    : m_settings(std::move(settings)), m_reinitialise(m_settings.reinitialise),
      m_threadsLeftRunning(m_settings.threadsLeftRunning)
{
}

void TInterpreterStart::Begin(const std::shared_ptr<TInterpreterStart>& start)
{
    // The thread holds its own shared pointer, so the start outlives the calling thread dropping
    // it.
    start->m_thread->thread = std::thread(ThreadMain, start);
}

void TInterpreterStart::ThreadMain(std::shared_ptr<TInterpreterStart> start)
{
    start->Run();
    // These are copied before End, because after End the calling thread takes over the start.
    const bool running = start->m_enabled;
    // The running interpreter's handles: a stop left behind keeps them.
    const std::shared_ptr<TInterpreterHandles> handles = start->m_handles;
    const std::shared_ptr<TInterpreterStartThread> thread = start->m_thread;
    TInterpreterStartThread::End(thread);
    if (!running)
        return;
    // A running interpreter is finalized on this same thread, the one that started it, once a stop
    // is asked; MarkStopped then reports that it is gone.
    thread->WaitUntilStopAsked();
    FinalizeInterpreter(*handles);
    thread->MarkStopped();
}

void TInterpreterStart::Run()
{
    const std::atomic<bool>& cancelled = m_thread->cancelled;
    // Cancellation is checked after each of the two slow steps, the home proof and the library
    // load, before anything is started.
    if (!HomeProven() || cancelled || !PythonLibraryLoaded() || cancelled)
        return;
    try {
        if (StartInterpreter() && LoadEmbedderModule())
            AnnounceModule(StripOuterSlashes(m_settings.scriptsFolder));
    } catch (...) {
        // Any C++ exception from these steps lands here; two messages are shown, and an
        // interpreter that had started is stopped again.
        m_reports.ShowMessage("EXCEPTION Py_Initialize");
        ReportError("Exception while trying to initialize embedded python.", true);
        if (m_enabled)
            Shutdown();
        m_enabled = false;
    }
    // Only a start that leaves the interpreter running clears the restart request.
    if (m_enabled)
        m_reinitialise = false;
}

bool TInterpreterStart::HomeProven()
{
    const std::string& home = m_settings.home;
    // A home already proved by a separate start is not probed again, so a restart with the same
    // home skips the proof.
    if (home == m_settings.provenHome)
        return true;
    const PythonHomeProof proof =
        ProvePythonHome(home, LinkedPythonPrefix(), PythonHomeProofTimeoutMs, &m_thread->cancelled);
    // A cancelled proof ends the start with no report.
    if (proof.cancelled)
        return false;
    if (!proof.started) {
        m_reports.LogMessage("A separate Python start with the home " + home + " failed: " + proof.report);
        ReportError("Tried to initialized embedded python but failed.", true);
        return false;
    }
    m_settings.provenHome = home;
    return true;
}

bool TInterpreterStart::PythonLibraryLoaded()
{
    if (ApiLoaded())
        return true;
    std::string error;
    SetApi(LoadPythonLibrary(error));
    if (!ApiLoaded()) {
        // The loader's own error goes only to the log; the user sees the general library report.
        m_reports.LogMessage("Loading " + PythonLibraryName() + " failed: " + error);
        ReportError(EmbeddedReports::LibraryNotLoaded(), true);
    }
    return ApiLoaded();
}

bool TInterpreterStart::StartInterpreter()
{
    const std::string& home = m_settings.home;
    PyPreConfig preconfig;
    // Isolated configs keep environment variables and the user's site directory from changing the
    // interpreter.
    Python().PyPreConfig_InitIsolatedConfig(&preconfig);
    preconfig.utf8_mode = 1; // as the child processes get PYTHONUTF8=1
    PyStatus status = Python().Py_PreInitialize(&preconfig);
    if (!Python().PyStatus_Exception(status)) {
        PyConfig config;
        Python().PyConfig_InitIsolatedConfig(&config);
        config.write_bytecode = 0;
        // Python leaves the process's signal handlers alone; scripts are stopped by raising
        // KeyboardInterrupt in their thread instead.
        config.install_signal_handlers = 0;
        config.parse_argv = 0;
        // Each step runs only if the one before it succeeded, so status keeps the first failure.
        status = Python().PyConfig_SetBytesString(&config, &config.home, home.c_str());
        if (!Python().PyStatus_Exception(status))
            status = Python().Py_InitializeFromConfig(&config);
        Python().PyConfig_Clear(&config);
    }
    // Both a clean status and an initialized interpreter are needed for the interpreter to count
    // as running.
    m_enabled = !Python().PyStatus_Exception(status) && Python().Py_IsInitialized() != 0;
    if (!m_enabled) {
        ReportError("Tried to initialized embedded python but failed.", true);
        return false;
    }
    m_handles->home = home;
    m_reports.LogMessage("Initializing embedded Python (" + home + ").");
    // This runs while the thread still holds the interpreter lock it got from initialization.
    ExtendSearchPath(home, StripOuterSlashes(m_settings.scriptsFolder));
    // Releases the lock and keeps the main thread state. Later calls take the lock through GilHold
    // or PyGILState_Ensure, and FinalizeInterpreter restores this state.
    m_handles->mainThread = Python().PyEval_SaveThread();
    return true;
}

void TInterpreterStart::AnnounceModule(const std::string& scriptsFolder)
{
    // The path is logged before and after the two commands, so the log shows what the module
    // added.
    m_reports.LogMessage("Embedded python reports EARLY search path: " + SearchPathText());
    Communicate("AddStuffFromHomeDir", StripOuterSlashes(m_handles->home));
    Communicate("AddStuffFromScriptBaseDir", scriptsFolder);
    m_reports.LogMessage("Embedded python reports late search path: " + SearchPathText());
    m_reports.LogMessage("Embedded python reports python home: " + m_handles->home);
    m_reports.LogMessage("Embedded python info: " + Communicate("GetInfo", ""));
}

std::string TInterpreterStart::SearchPathText()
{
    if (!m_enabled)
        return "";
    GilHold gil;
    return SysPathText();
}

void TInterpreterStart::ExtendSearchPath(const std::string& home, const std::string& scriptsFolder)
{
    const std::vector<std::string> entries = SearchPathEntries(home, scriptsFolder);
    PyObject* path = Python().PySys_GetObject("path"); // borrowed
    std::string own = SysPathText();
    m_reports.LogMessage("Pre-init setting python path to: " + JoinPath(entries) + (own.empty() ? "" : ":") + own +
                         ".");
    // Inserting entry i at index i keeps the entries in order ahead of the interpreter's own path.
    // A failed entry has its error cleared, so later calls do not see it, and the remaining
    // entries are still added.
    if (path != nullptr && PyList_Check(path)) {
        for (size_t i = 0; i < entries.size(); ++i) {
            PyObject* entry = MakeText(entries[i]);
            if (entry == nullptr || Python().PyList_Insert(path, static_cast<Py_ssize_t>(i), entry) != 0)
                Python().PyErr_Clear();
            // PyList_Insert does not steal the reference, so this one is dropped here.
            DecRef(entry);
        }
    }
    m_reports.LogMessage("Confirming search path: " + SysPathText());
}

bool TInterpreterStart::LoadEmbedderModule()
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
        PrintPendingError(); // why the import or a function failed, on the process's standard error
    }
    // Every failure from here on stops the interpreter again; the checks run in import, function,
    // then Initialize order.
    if (m_handles->module == nullptr) {
        ReportError("Initialized Embedded Python, but failed to import MvqEmbedderModule.", true);
        Shutdown();
        return false;
    }
    if (missing != nullptr) {
        ReportError(std::string("Initialized Embedded Python, found embedder module, but failed to find function ") +
                        missing + ".",
                    true);
        Shutdown();
        return false;
    }
    if (!CommunicateIsOk("Initialize", "")) {
        ReportError("Initialized Embedded Python, found embedder module, but failed to call "
                    "Python_Run_CommunicateFunc_IsOk(\"Initialize\").",
                    true);
        Shutdown();
        return false;
    }
    return true;
}

std::string TInterpreterStart::Communicate(const std::string& command, const std::string& argument)
{
    if (!m_enabled)
        return ModuleCallReports::NotEnabled;
    const TModuleCallReports& reports = ModuleCallReports::Communicate;
    PyObject* const function = m_handles->communicateFunction;
    // A missing function is reported and asks the bridge for a restart instead of calling into
    // Python.
    if (function == nullptr) {
        ReportError(reports.call, reports.showCall);
        m_reinitialise = true;
        return "";
    }
    TModuleCallResult result;
    {
        // The call runs right here on the start's thread, not on the call thread.
        GilHold gil;
        CallModuleFunction(function, command, argument, result);
    }
    m_threadsLeftRunning = result.threadsLeftRunning;
    std::string answer;
    // A failed call gives an empty answer and asks for a restart.
    if (!TakeModuleCallResult(result, reports, m_reports, answer)) {
        m_reinitialise = true;
        answer.clear();
    }
    return answer;
}

bool TInterpreterStart::CommunicateIsOk(const std::string& command, const std::string& argument)
{
    return Communicate(command, argument) == "ok";
}

void TInterpreterStart::Shutdown()
{
    // The flag is cleared first, so only a failing DeInitialize leaves a restart requested.
    m_reinitialise = false;
    // Without the communicate function there is nothing to deinitialize, and that counts as done.
    const bool deinitialized = m_handles->communicateFunction == nullptr || CommunicateIsOk("DeInitialize", "");
    if (!deinitialized)
        ReportError("Failed to call Python_Run_CommunicateFunc_IsOk(\"DeInitialize\").", false);
    FinalizeInterpreter(*m_handles);
    m_handles->module = m_handles->runFunction = m_handles->communicateFunction = nullptr;
    m_enabled = false;
}

void TInterpreterStart::ReportError(const std::string& text, bool show)
{
    ReportEmbeddedPythonError(m_reports, text, show);
}

void FinalizeInterpreter(TInterpreterHandles& handles)
{
    // The saved main thread state is restored first, giving this thread the lock that finalization
    // needs; nulling it stops a second restore.
    if (handles.mainThread != nullptr) {
        Python().PyEval_RestoreThread(handles.mainThread);
        handles.mainThread = nullptr;
    }
    // References are dropped before Py_FinalizeEx while the interpreter still exists; once
    // finalized, a second call does nothing.
    if (Python().Py_IsInitialized()) {
        ClearRef(handles.runFunction);
        ClearRef(handles.communicateFunction);
        ClearRef(handles.module);
        Python().Py_FinalizeEx();
    }
}
