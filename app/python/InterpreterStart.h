#pragma once

// One start of the embedded interpreter, on a thread of its own: it proves the Python
// home, loads the library, starts the interpreter, imports the module and introduces
// it, then waits until the interpreter is to stop, and stops it. It owns what it makes
// (the interpreter's handles, the reports it keeps for the calling thread) and hands
// them over once its work has ended; until then the calling thread reads none of it,
// and the start reads nothing of the bridge.

#include <memory>
#include <string>

#include "InterpreterHandles.h"
#include "InterpreterStartThread.h"
#include "KeptHostCalls.h"

class TInterpreterStart
{
public:
    // What the start is given on the calling thread.
    struct TSettings {
        std::string home;          // the Python home, proven before the interpreter starts
        std::string scriptsFolder; // where the module lives
        std::string provenHome;    // the last home a separate start proved
        bool reinitialise = false; // whether the bridge needs a restart now
        int threadsLeftRunning = 0; // what the last call into the module left running
    };

    explicit TInterpreterStart(TSettings settings);
    TInterpreterStart(const TInterpreterStart&) = delete;
    TInterpreterStart& operator=(const TInterpreterStart&) = delete;

    // Starts the start's thread; set the end's action on Thread() first.
    static void Begin(const std::shared_ptr<TInterpreterStart>& start);
    const std::shared_ptr<TInterpreterStartThread>& Thread() const { return m_thread; }
    void Cancel() { m_thread->cancelled = true; }

    // Once the start's work has ended (its thread's End):
    // whether the interpreter runs, with these handles.
    bool Enabled() const { return m_enabled; }
    const std::shared_ptr<TInterpreterHandles>& Handles() const { return m_handles; }
    const std::string& ProvenHome() const { return m_settings.provenHome; }
    bool NeedsReinitialise() const { return m_reinitialise; }
    int ThreadsLeftRunning() const { return m_threadsLeftRunning; }
    // Makes the reports the start kept, in order.
    void Report(TEmbeddedPythonHost& host) { m_reports.Replay(host); }

private:
    static void ThreadMain(std::shared_ptr<TInterpreterStart> start);
    void Run();
    bool HomeProven();
    // Loads the Python library on the first start; false, reported, when it cannot.
    bool PythonLibraryLoaded();
    bool StartInterpreter();
    bool LoadEmbedderModule();
    void AnnounceModule(const std::string& scriptsFolder);
    std::string SearchPathText();
    void ExtendSearchPath(const std::string& home, const std::string& scriptsFolder);
    // Calls into the module are made here at once.
    std::string Communicate(const std::string& command, const std::string& argument);
    bool CommunicateIsOk(const std::string& command, const std::string& argument);
    // A start that failed after the interpreter started stops it again.
    void Shutdown();
    void ReportError(const std::string& text, bool show);

    TSettings m_settings;
    std::shared_ptr<TInterpreterStartThread> m_thread = std::make_shared<TInterpreterStartThread>();
    std::shared_ptr<TInterpreterHandles> m_handles = std::make_shared<TInterpreterHandles>();
    TKeptHostCalls m_reports;
    bool m_enabled = false;
    bool m_reinitialise;
    int m_threadsLeftRunning;
};

// The module search path the interpreter will use before its own path, in order.
std::string InterpreterSearchPathPrefix(const std::string& home, const std::string& scriptsFolder);

// Restores the interpreter's main thread state and stops it; on the thread that
// started it.
void FinalizeInterpreter(TInterpreterHandles& handles);
