/*
 * Converts text between formats by finding a converter tool in the catalogue and running its
 * script through m_runScript. A converter may list helper tools in its chain field; RunConverter
 * runs those in order, each on the previous one's output, then runs its own script on the result.
 * m_running is a stack of the converters under way, pushed and popped by TRunningEntry, and
 * RunChain refuses a helper already on it. Errors come back as non-empty strings, an empty string
 * meaning success, and most are also logged and shown through Report.
 */
#include "FormatConverters.h"

#include <algorithm>

#include "Kvutils_commandparse.h"
#include "ScriptContract.h"
#include "ScriptRunner.h"
#include "Tfieldfile.h"
#include "Ttoolfilemanager.h"

namespace {

// Leaves the converter's entry in the running list when the run ends, however it ends.
class TRunningEntry
{
public:
    // Pushed on construction and popped in the destructor, so an early return from RunConverter
    // still leaves the stack as it was.
    TRunningEntry(std::vector<const TKvFileTool*>& running, const TKvFileTool& tool) : m_running(running)
    {
        m_running.push_back(&tool);
    }
    ~TRunningEntry() { m_running.pop_back(); }
    TRunningEntry(const TRunningEntry&) = delete;
    TRunningEntry& operator=(const TRunningEntry&) = delete;

private:
    std::vector<const TKvFileTool*>& m_running;
};

} // namespace

TFormatConverters::TFormatConverters(const TKvFileToolManager& catalogue, TScriptRunHost& host,
                                     TRunScriptFunction runScript)
    : m_catalogue(catalogue), m_host(host), m_runScript(std::move(runScript))
{
}

// Returns the message so callers can pass it straight back as their error.
std::string TFormatConverters::Report(const std::string& message, bool beep)
{
    m_host.LogMessage(message);
    m_host.SetStatus(message);
    if (beep)
        m_host.Beep();
    return message;
}

std::string TFormatConverters::ConvertFormat(const std::string& from, const std::string& to,
                                             const std::string& text, std::string& converted)
{
    // Equal formats need no tool: the text is copied unchanged.
    if (from == to) {
        converted = text;
        return {};
    }
    // The tool must be a converter whose from and to fields match both formats.
    const Tstrstrmap criteria = {{"type", "converter"}, {"convertfrom", from}, {"convertto", to}};
    const TKvFileTool* tool = m_catalogue.FindToolByFields(criteria);
    if (tool == nullptr)
        return Report("ERROR: Could not find a format converter from " + from + " to " + to + ".", true);
    return RunConverter(*tool, text, converted, from, to);
}

std::string TFormatConverters::RunChain(const TKvFileTool& tool, std::string& text, std::string& converted,
                                        const std::string& from, const std::string& to)
{
    const std::string chain = tool.GetField("chain", "");
    const std::string label = tool.ToolLabel();
    std::string_view rest = chain;
    std::string_view listed;
    // Takes the chain's comma-separated helper ids one at a time.
    while (TakeFirstPart(rest, listed, ",", true)) {
        const std::string id(listed);
        const TKvFileTool* helper = m_catalogue.FindToolById(id);
        if (helper == nullptr)
            return Report("Script error. Could not find entry for CHAIN CONVERTER HELPER script '" + id +
                              "' (requested by script " + label + "). Scripting aborted.",
                          false);
        // If A's chain lists B and B's chain lists A, A is still on the stack when B's chain
        // reaches it, so the run stops instead of recursing.
        if (std::find(m_running.begin(), m_running.end(), helper) != m_running.end())
            return Report("Script error. Recursive entry for CHAIN CONVERTER HELPER script '" + id +
                              "'. Scripting aborted.",
                          false);
        // The helper is itself a converter, so its own chain runs first.
        const std::string error = RunConverter(*helper, text, converted, from, to);
        if (!error.empty()) {
            Report("Script error. Script for CHAIN CONVERTER HELPER script '" + id + "' failed. Scripting aborted.",
                   false);
            return error;
        }
        // Each helper's output becomes the next one's input and, at the end, the converter's own
        // input.
        text = converted;
    }
    return {};
}

std::string TFormatConverters::RunConverter(const TKvFileTool& tool, const std::string& text,
                                            std::string& converted, const std::string& from, const std::string& to)
{
    const TRunningEntry running(m_running, tool);
    // A copy, so the chain can rewrite it without changing the caller's text.
    std::string input = text;
    const std::string chainError = RunChain(tool, input, converted, from, to);
    if (!chainError.empty())
        return chainError;

    // The script gets the tool's command-line app, label, starting arguments, the chained input,
    // the output string, whether it is embeddable, and the tool file's folder.
    const std::string error =
        m_runScript(tool.GetField("commandlineapp", ""), tool.ToolLabel(), tool.GetField("startingargs", ""), input,
                    converted, ToolFieldIsTrue(tool.GetField("embeddable", "")), tool.FilenameFolder());
    if (!error.empty()) {
        Report("ERROR: Format converter failed to convert from " + from + " to " + to, true);
        return error;
    }
    return {};
}
