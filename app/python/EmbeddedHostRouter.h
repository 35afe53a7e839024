#pragma once

// The host as the bridge's code calls it. Calls made on a start's thread are kept and
// replayed on the calling thread once the start has ended, so the windows and the
// operations log are touched by that thread only, in the order the start made its
// calls. The folders are read on the calling thread before the start begins.

#include <functional>
#include <string>
#include <vector>

#include "EmbeddedPython.h"

class TEmbeddedPython::HostRouter : public TEmbeddedPythonHost
{
public:
    explicit HostRouter(TEmbeddedPythonHost& host) : m_host(host) {}

    void KeepScriptsFolder(const std::string& folder) { m_scriptsFolder = folder; }
    // On the calling thread, once the start's thread has ended.
    void Replay();
    void Drop() { m_kept.clear(); }

    std::string EmbeddedPythonHome() override;
    std::string EmbeddedScriptsFolder() override;
    void LogMessage(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void SetStatus(const std::string& text) override;
    void Beep() override;
    void EmbeddedStartEnded() override { m_host.EmbeddedStartEnded(); }

private:
    void Route(std::function<void(TEmbeddedPythonHost&)> call);

    TEmbeddedPythonHost& m_host;
    std::string m_scriptsFolder;
    std::vector<std::function<void(TEmbeddedPythonHost&)>> m_kept; // by the start's thread
};
