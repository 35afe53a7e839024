#pragma once

// The embedded CPython interpreter that runs embeddable scripts without a process start
// per script. It imports our module "mvqembedder" from the scripts folder and talks to
// its two functions. Only this class's source file sees the Python C API; everything
// here runs on the user-interface thread.

#include <memory>
#include <string>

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
};

class TEmbeddedPython
{
public:
    explicit TEmbeddedPython(TEmbeddedPythonHost& host);
    ~TEmbeddedPython();
    TEmbeddedPython(const TEmbeddedPython&) = delete;
    TEmbeddedPython& operator=(const TEmbeddedPython&) = delete;

    // Starts or stops only when on differs from the current state; returns the state.
    bool SetEmbeddedPythonEnabled(bool on);
    bool InitEmbeddedPython();
    bool ShutdownEmbeddedPython();
    // Restarts a running interpreter and says so in the status bar; nothing when off.
    void ReloadEmbeddedPython();

    std::string Communicate(const std::string& command, const std::string& argument);
    bool CommunicateIsOk(const std::string& command, const std::string& argument);
    // Runs a script as from a command line; false when the module did not return a text.
    bool RunEmbeddedScript(const std::string& program, const std::string& arguments, std::string& output);
    // What scripts printed since the last call.
    std::string TakeEmbeddedOutput();
    void ReportEmbeddedPythonError(const std::string& text, bool show);

    bool IsEnabled() const { return m_enabled; }
    // The last call into the module failed: the next script run restarts first.
    bool NeedsReinitialise() const { return m_reinitialise; }

    // The module search path the interpreter will use before its own path, in order.
    static std::string SearchPathPrefix(const std::string& home, const std::string& scriptsFolder);

private:
    struct Handles;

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

    TEmbeddedPythonHost& m_host;
    std::unique_ptr<Handles> m_handles;
    bool m_enabled = false;
    bool m_reinitialise = false;
};
