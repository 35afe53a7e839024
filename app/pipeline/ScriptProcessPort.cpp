/*
 * Adapts the process runner to the port that the script runner starts its children through. Each
 * setting and call is passed straight to the runner, and the error flag, exit code and error text
 * are read back from it. The connect function routes the runner's output lines and error callback
 * into the script runner.
 */
#include "ScriptProcessPort.h"

#include <QByteArray>
#include <QObject>

#include "TTovAppRunner.h"

TTovAppRunnerScriptPort::TTovAppRunnerScriptPort(TTovAppRunner& runner) : m_runner(runner)
{
    // The runner starts with the same grace period that a default abort's stop uses.
    m_runner.SetKillTimeout(StopGraceMilliseconds);
}

void TTovAppRunnerScriptPort::SetTempDir(const std::string& folder)
{
    m_runner.SetTempDirText(folder);
}

void TTovAppRunnerScriptPort::SetCurrentDir(const std::string& folder)
{
    m_runner.SetCurrentDirText(folder);
}

void TTovAppRunnerScriptPort::SetAppName(const std::string& program)
{
    m_runner.SetAppNameText(program);
}

void TTovAppRunnerScriptPort::SetComlineArgs(const std::string& arguments)
{
    m_runner.SetComlineArgsText(arguments);
}

bool TTovAppRunnerScriptPort::RunProcess()
{
    return m_runner.RunProcess();
}

void TTovAppRunnerScriptPort::StopRun(int graceMilliseconds)
{
    m_runner.StopRun(graceMilliseconds);
}

bool TTovAppRunnerScriptPort::AnyErrors()
{
    return m_runner.roAnyErrors();
}

uint32_t TTovAppRunnerScriptPort::ExitCode()
{
    return m_runner.roExitCode();
}

std::string TTovAppRunnerScriptPort::TakeErrorStrings()
{
    return m_runner.TakeErrorText();
}

void ConnectRunnerToScriptRunner(TTovAppRunner& runner, TScriptRunner& scriptRunner)
{
    // The lambdas hold the script runner by reference, so it must outlive the runner's callbacks.
    runner.OnProcessLineV2 = [&scriptRunner](const QByteArray& line) {
        scriptRunner.TovAppRunnerProcessLineV2(line.toStdString());
    };
    // The sender argument is ignored, and the script runner reports its own fixed message.
    runner.OnError = [&scriptRunner](QObject*) { scriptRunner.ReportRunnerError(); };
}
