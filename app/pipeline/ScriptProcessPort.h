#pragma once

// The program's process runner (TTovAppRunner) as a script run drives it: the port
// that TScriptRunner starts its children through, and the wiring of the runner's
// lines and errors into the script runner. The runner's settings are plain UTF-8 text
// on both sides, so they pass through unchanged.

#include <cstdint>
#include <string>

#include "ScriptRunner.h"

class TTovAppRunner;

class TTovAppRunnerScriptPort : public TScriptProcessRunner
{
public:
    explicit TTovAppRunnerScriptPort(TTovAppRunner& runner);
    void SetTempDir(const std::string& folder) override;
    void SetCurrentDir(const std::string& folder) override;
    void SetAppName(const std::string& program) override;
    void SetComlineArgs(const std::string& arguments) override;
    bool RunProcess() override;
    void StopRun(int graceMilliseconds) override;
    bool AnyErrors() override;
    uint32_t ExitCode() override;
    std::string TakeErrorStrings() override;

private:
    TTovAppRunner& m_runner;
};

// Hands a runner's lines and errors to a script runner; the owner of both calls it
// once, before the first run.
void ConnectRunnerToScriptRunner(TTovAppRunner& runner, TScriptRunner& scriptRunner);
