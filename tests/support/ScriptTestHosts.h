/*
 * Stands in for the script runner's host. Each query (mode, interpreter path, cache age, folders)
 * returns a public field that the test sets beforehand. Each report is appended to a vector or
 * counted. A test runs scripts against it and then checks log, status, errors, warnings and beeps.
 */
#pragma once

// Hosts for the scripting code that record what it reports instead of showing it:
// the script runner's here, the embedded interpreter's in PythonTestHosts.h.

#include <string>
#include <vector>

#include "PythonLocation.h"
#include "PythonTestHosts.h"
#include "ScriptRunner.h"

class RecordingRunHost : public TScriptRunHost
{
public:
    // Starts in child-process mode with an empty interpreter path, so a test that needs either
    // must assign it before running.
    int mode = PythonModeChildProcess;
    std::string pythonExe;
    std::string cacheAge = "10080";
    TScriptFolders folders;
    std::vector<std::string> log;
    std::vector<std::string> status;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    int beeps = 0;
    // Counts the calls only. No events are actually processed, so a caller that waits for events
    // to be delivered sees none of them arrive.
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
