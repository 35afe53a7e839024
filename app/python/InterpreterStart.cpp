// The start's thread: it starts the interpreter, imports the module and introduces it,
// then waits until the interpreter is to stop, and stops it. Its calls into the module
// are made here at once; its reports reach the host through the router, which keeps
// them for the calling thread.

// Python.h, which this header includes, has to come before any other header.
#include "PythonObjects.h"

#include "EmbeddedPython.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "EmbeddedReports.h"
#include "InterpreterStartThread.h"
#include "Kvutils_commandparse.h"
#include "PythonHomeProbe.h"
#include "PythonLocation.h"

using namespace InInterpreter;

namespace {

const char* const kModuleName = "mvqembedder";
const char* const kRunFunctionName = "MvqGlobalCi_RunSimScriptFunc";
const char* const kCommunicateFunctionName = "MvqGlobalCi_Communicate";

thread_local bool t_onStartThread = false;

std::vector<std::string> SearchPathEntries(const std::string& home, const std::string& scriptsFolder)
{
    const std::string lib = home + "/lib/" + PythonLibFolderName();
    return {scriptsFolder + "/lib", scriptsFolder, lib + "/site-packages", lib + "/lib-dynload", lib, home};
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

} // namespace

std::string TEmbeddedPython::SearchPathPrefix(const std::string& home, const std::string& scriptsFolder)
{
    return JoinPath(SearchPathEntries(home, scriptsFolder));
}

bool TEmbeddedPython::OnStartThread()
{
    return t_onStartThread;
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
    if (ApiLoaded())
        return true;
    std::string error;
    SetApi(LoadPythonLibrary(error));
    if (!ApiLoaded()) {
        m_host.LogMessage("Loading " + PythonLibraryName() + " failed: " + error);
        ReportEmbeddedPythonError(EmbeddedReports::LibraryNotLoaded(), true);
    }
    return ApiLoaded();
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
        PrintPendingError(); // why the import or a function failed, on the process's standard error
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

void TEmbeddedPython::CallOnStartThread(TInterpreterHandles::Object* function, const std::string& first,
                                        const std::string& second, TModuleCallResult& result)
{
    GilHold gil;
    CallModuleFunction(function, first, second, result);
}

void TEmbeddedPython::FinalizeInterpreter(Handles& handles)
{
    if (handles.mainThread != nullptr) {
        Python().PyEval_RestoreThread(handles.mainThread);
        handles.mainThread = nullptr;
    }
    if (Python().Py_IsInitialized()) {
        ClearRef(handles.runFunction);
        ClearRef(handles.communicateFunction);
        ClearRef(handles.module);
        Python().Py_FinalizeEx();
    }
}
