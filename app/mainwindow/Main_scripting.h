#pragma once

// Scripting as the main window runs it: the script lists on their pages, one script
// run through the window's process runner or its embedded interpreter, and the Python
// options. The rules live in the plain headers below; this header ties them to the
// window's runner, options and reports.

#include <memory>
#include <string>

#include "EmbeddedPython.h"
#include "Main_python.h"
#include "ResultLines.h"
#include "ScriptContract.h"
#include "ScriptGrids.h"
#include "ScriptIds.h"
#include "ScriptKinds.h"
#include "ScriptListText.h"
#include "ScriptProcessPort.h"
#include "ScriptRunner.h"
#include "ScriptTree.h"

class TMainForm;

// The scripting parts the main window owns, with the window as their host.
class TMainScripting : public TScriptRunHost, public TEmbeddedPythonHost
{
public:
    explicit TMainScripting(TMainForm& form);
    ~TMainScripting() override;

    TEmbeddedPython& Embedded() { return *m_embedded; }
    TScriptRunner& Runner() { return m_runner; }

    // TScriptRunHost
    int InterpreterMode() override;
    std::string PythonExePath() override;
    std::string CacheAgeText() override;
    TScriptFolders ScriptFolders() override;
    void LogMessage(const std::string& text) override;
    void SetStatus(const std::string& text) override;
    void Beep() override;
    void ProgressError(const std::string& text) override;
    void ProgressWarning(const std::string& text) override;
    void ProcessPendingEvents() override;
    // TEmbeddedPythonHost
    std::string EmbeddedPythonHome() override;
    std::string EmbeddedScriptsFolder() override;
    void ShowMessage(const std::string& text) override;
    void EmbeddedStartEnded() override;

private:
    TMainForm& m_form;
    TTovAppRunnerScriptPort m_port;
    // Kept past this object when its start was left behind at the program's end: the
    // bridge then stops nothing, and the process ends around that start.
    std::unique_ptr<TEmbeddedPython> m_embedded;
    TScriptRunner m_runner;
};
