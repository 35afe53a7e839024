#pragma once

// What the embedded interpreter's bridge needs from the program: where Python and the
// scripts are, and the places its reports go.

#include <string>

class TEmbeddedPythonHost
{
public:
    virtual ~TEmbeddedPythonHost() = default;
    // The Python home to start with (PythonZipPath); empty when none is configured.
    virtual std::string EmbeddedPythonHome() = 0;
    // The scripts folder, where "mvqembedder.py" lives.
    virtual std::string EmbeddedScriptsFolder() = 0;
    virtual void LogMessage(const std::string& text) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void SetStatus(const std::string& text) = 0;
    virtual void Beep() = 0;
    // A start has ended (well or not) and its reports are out; on the calling thread.
    virtual void EmbeddedStartEnded() {}
};

// The report of an error of the embedded interpreter: a beep, the operations log, and
// a message when show is set. The Python error behind it was printed already by the
// interpreter's thread that met it.
void ReportEmbeddedPythonError(TEmbeddedPythonHost& host, const std::string& text, bool show);
