/*
 * Each host call is recorded as a closure holding its own copy of the text. Replay later runs the
 * closures in the order they were made, against a real host.
 */
#include "KeptHostCalls.h"

#include <utility>

void TKeptHostCalls::Replay(TEmbeddedPythonHost& host)
{
    // A message shown here runs events, among them, perhaps, the end of a later start.
    std::vector<std::function<void(TEmbeddedPythonHost&)>> kept;
    // The kept calls are moved out before they run. Any call recorded during the replay lands in
    // an empty m_kept for the next Replay, and this loop's vector is left unchanged.
    kept.swap(m_kept);
    for (const auto& call : kept)
        call(host);
}

void TKeptHostCalls::LogMessage(const std::string& text)
{
    m_kept.push_back([text](TEmbeddedPythonHost& host) { host.LogMessage(text); });
}

void TKeptHostCalls::ShowMessage(const std::string& text)
{
    m_kept.push_back([text](TEmbeddedPythonHost& host) { host.ShowMessage(text); });
}

void TKeptHostCalls::SetStatus(const std::string& text)
{
    m_kept.push_back([text](TEmbeddedPythonHost& host) { host.SetStatus(text); });
}

void TKeptHostCalls::Beep()
{
    m_kept.push_back([](TEmbeddedPythonHost& host) { host.Beep(); });
}
