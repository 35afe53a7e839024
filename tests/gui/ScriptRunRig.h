#pragma once

// The script runner wired as the main window wires it: the real process runner, the
// embedded interpreter and hosts that record what would reach the user. Widget tests
// run real scripts through it in any of the three interpreter modes.

#include <QtTest>

#include <memory>
#include <string>

#include "Main_scripting.h"
#include "ScriptTestHosts.h"
#include "TTovAppRunner.h"
#include "Ttoolfilemanager.h"

class ScriptRunRig
{
public:
    explicit ScriptRunRig(TKvFileToolManager& catalogue)
        : runner(std::make_unique<TTovAppRunner>()), port(std::make_unique<TTovAppRunnerScriptPort>(*runner)),
          embedded(std::make_unique<TEmbeddedPython>(embeddedHost)),
          scripts(std::make_unique<TScriptRunner>(catalogue, *port, *embedded, host))
    {
        ConnectRunnerToScriptRunner(*runner, *scripts);
    }

    ~ScriptRunRig()
    {
        scripts.reset();
        embedded.reset();
        port.reset();
        runner.reset();
    }

    // A fresh host for the mode: python3 is known in the two modes that use it.
    void UseMode(int mode, const TScriptFolders& folders, const std::string& cacheAge = "10080")
    {
        host = RecordingRunHost();
        host.mode = mode;
        host.pythonExe = mode == PythonModeDirect ? std::string() : LinkedPythonPrefix() + "/bin/python3";
        host.cacheAge = cacheAge;
        host.folders = folders;
    }

    std::string LastError() const { return host.errors.empty() ? std::string() : host.errors.back(); }

    RecordingEmbeddedHost embeddedHost;
    RecordingRunHost host;
    std::unique_ptr<TTovAppRunner> runner;
    std::unique_ptr<TTovAppRunnerScriptPort> port;
    std::unique_ptr<TEmbeddedPython> embedded;
    std::unique_ptr<TScriptRunner> scripts;
};

// The rows of a test that runs once per interpreter mode, in the column "mode".
inline void AddInterpreterModeRows()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("python3 child") << int(PythonModeChildProcess);
    QTest::newRow("embedded") << int(PythonModeEmbedded);
    QTest::newRow("direct start") << int(PythonModeDirect);
}
