#pragma once

// Hosts for the scripting code that record what it reports instead of showing it.

#include <cstdlib>
#include <string>
#include <vector>

#include "EmbeddedPython.h"
#include "Main_python.h"
#include "ScriptRunner.h"

inline std::string TestDataDir()
{
    const char* dir = std::getenv("MV_TEST_DATA_DIR");
    return dir ? std::string(dir) + "/" : std::string("tests/data/");
}

// The module as the program ships it.
inline std::string ShippedScriptsFolder()
{
    return TestDataDir() + "../../Tools/scripts";
}

class RecordingEmbeddedHost : public TEmbeddedPythonHost
{
public:
    std::string home = LinkedPythonPrefix();
    std::string scriptsFolder = ShippedScriptsFolder();
    std::vector<std::string> log;
    std::vector<std::string> shown;
    std::vector<std::string> status;
    int beeps = 0;

    std::string EmbeddedPythonHome() override { return home; }
    std::string EmbeddedScriptsFolder() override { return scriptsFolder; }
    void LogMessage(const std::string& text) override { log.push_back(text); }
    void ShowMessage(const std::string& text) override { shown.push_back(text); }
    void SetStatus(const std::string& text) override { status.push_back(text); }
    void Beep() override { ++beeps; }

    bool Logged(const std::string& text) const { return CountLogged(text) > 0; }
    int CountLogged(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : log)
            if (line.find(text) != std::string::npos)
                ++count;
        return count;
    }
};

class RecordingRunHost : public TScriptRunHost
{
public:
    int mode = PythonModeChildProcess;
    std::string pythonExe;
    std::string cacheAge = "10080";
    TScriptFolders folders;
    std::vector<std::string> log;
    std::vector<std::string> status;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    int beeps = 0;
    int pendingEventRounds = 0;

    int InterpreterMode() override { return mode; }
    std::string PythonExePath() override { return pythonExe; }
    std::string CacheAgeText() override { return cacheAge; }
    TScriptFolders ScriptFolders() override { return folders; }
    void LogMessage(const std::string& text) override { log.push_back(text); }
    void SetStatus(const std::string& text) override { status.push_back(text); }
    void Beep() override { ++beeps; }
    void ProgressError(const std::string& text) override { errors.push_back(text); }
    void ProgressWarning(const std::string& text) override { warnings.push_back(text); }
    void ProcessPendingEvents() override { ++pendingEventRounds; }
};
