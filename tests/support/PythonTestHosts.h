/*
 * Stands in for the embedded interpreter's host. The two folder queries return public fields that
 * a test may overwrite. Every logged, shown and status text is appended to its own vector, and
 * beeps are counted. A test runs the interpreter against it and then inspects these fields, often
 * through Logged and CountLogged.
 */
#pragma once

// A host for the embedded interpreter that records what it reports instead of showing it.

#include <string>
#include <vector>

#include "EmbeddedPython.h"
#include "PythonLocation.h"
#include "TestData.h"

class RecordingEmbeddedHost : public TEmbeddedPythonHost
{
public:
    // These default to the linked Python's prefix and the shipped scripts folder. The overrides
    // below return whatever these fields hold at the moment of each call.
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
    // This counts lines that contain text anywhere, not lines equal to it. With log {"a b", "b"}
    // and text "b" the count is 2. An empty text matches every line, since find("") returns 0.
    int CountLogged(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : log)
            if (line.find(text) != std::string::npos)
                ++count;
        return count;
    }
};
