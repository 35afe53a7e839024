/*
 * Passes the host calls of the bridge's code on to the real host. Calls made on a start's thread
 * (log, message, status, beep) are queued, and Replay later runs them on the calling thread in
 * their order. Elsewhere they reach the host at once. On a start's thread the home reads empty and
 * the scripts folder is the one kept beforehand.
 */
#include "EmbeddedHostRouter.h"

#include <utility>

void TEmbeddedPython::HostRouter::Replay()
{
    // A message shown here runs events, among them, perhaps, the end of a later start.
    std::vector<std::function<void(TEmbeddedPythonHost&)>> kept;
    // Swapping first leaves m_kept free for anything queued while these calls run events, so the
    // loop's own list never changes under it.
    kept.swap(m_kept);
    for (const auto& call : kept)
        call(m_host);
}

std::string TEmbeddedPython::HostRouter::EmbeddedPythonHome()
{
    return OnStartThread() ? std::string() : m_host.EmbeddedPythonHome();
}

std::string TEmbeddedPython::HostRouter::EmbeddedScriptsFolder()
{
    return OnStartThread() ? m_scriptsFolder : m_host.EmbeddedScriptsFolder();
}

void TEmbeddedPython::HostRouter::LogMessage(const std::string& text)
{
    Route([text](TEmbeddedPythonHost& host) { host.LogMessage(text); });
}

void TEmbeddedPython::HostRouter::ShowMessage(const std::string& text)
{
    Route([text](TEmbeddedPythonHost& host) { host.ShowMessage(text); });
}

void TEmbeddedPython::HostRouter::SetStatus(const std::string& text)
{
    Route([text](TEmbeddedPythonHost& host) { host.SetStatus(text); });
}

void TEmbeddedPython::HostRouter::Beep()
{
    Route([](TEmbeddedPythonHost& host) { host.Beep(); });
}

void TEmbeddedPython::HostRouter::Route(std::function<void(TEmbeddedPythonHost&)> call)
{
    if (OnStartThread())
        m_kept.push_back(std::move(call));
    else
        call(m_host);
}
