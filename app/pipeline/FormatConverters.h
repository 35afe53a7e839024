#pragma once

// Format converters: tools that turn the output script's format into another one
// (usually HTML). A converter is found in the tool catalogue by its "type",
// "convertfrom" and "convertto" fields; its optional "chain" names helper tools that
// run first, each on the previous one's output. Needs no window: the main window
// supplies the catalogue, the script run and the places where reports go.

#include <functional>
#include <string>
#include <vector>

class TKvFileTool;
class TKvFileToolManager;
class TScriptRunHost;

// Runs one script (TScriptRunner::RunScript): program, label, arguments, input,
// output (out), embeddable, tool folder; returns the error text, empty on success.
using TRunScriptFunction =
    std::function<std::string(const std::string& program, const std::string& label, const std::string& arguments,
                              const std::string& input, std::string& output, bool embeddable,
                              const std::string& toolFolder)>;

class TFormatConverters
{
public:
    TFormatConverters(const TKvFileToolManager& catalogue, TScriptRunHost& host, TRunScriptFunction runScript);

    // The error text, empty on success. Equal names (letter case counts) need no tool.
    std::string ConvertFormat(const std::string& from, const std::string& to, const std::string& text,
                              std::string& converted);
    // Runs the tool's chain, then its own script, whose temporary files are named
    // after the tool's label. A chain that leads back to a converter already running
    // stops with the recursive-entry message.
    std::string RunConverter(const TKvFileTool& tool, const std::string& text, std::string& converted,
                             const std::string& from, const std::string& to);

private:
    std::string Report(const std::string& message, bool beep);
    std::string RunChain(const TKvFileTool& tool, std::string& text, std::string& converted,
                         const std::string& from, const std::string& to);

    const TKvFileToolManager& m_catalogue;
    TScriptRunHost& m_host;
    TRunScriptFunction m_runScript;
    // The converters of the chains now running, outermost first.
    std::vector<const TKvFileTool*> m_running;
};
