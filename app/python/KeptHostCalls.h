#pragma once

// The reports of a start, kept on the start's thread and made on the calling thread
// once the start has ended, so the windows and the operations log are touched by that
// thread only, in the order the start made them.

#include <functional>
#include <string>
#include <vector>

#include "EmbeddedPythonHost.h"

class TKeptHostCalls : public TEmbeddedPythonHost
{
public:
    // On the calling thread, once the start's thread has ended.
    void Replay(TEmbeddedPythonHost& host);

    // The start is handed its folders; it never asks for them here.
    std::string EmbeddedPythonHome() override { return {}; }
    std::string EmbeddedScriptsFolder() override { return {}; }
    void LogMessage(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void SetStatus(const std::string& text) override;
    void Beep() override;

private:
    std::vector<std::function<void(TEmbeddedPythonHost&)>> m_kept;
};
