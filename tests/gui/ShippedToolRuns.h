#pragma once

// Runs the shipped tools of Tools/ through the program's own script runner, with the
// tool catalogue read from that folder as the program reads it.

#include <QDir>
#include <QtGlobal>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ScriptRunRig.h"
#include "TempFolder.h"

inline std::string ShippedToolsFolder()
{
    return std::filesystem::canonical(TestDataDir() + "../../Tools").string();
}

// The text's lines without their CR LF ends; empty lines are dropped.
inline std::vector<std::string> TextLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class ShippedToolRuns
{
public:
    ShippedToolRuns()
    {
        // The scripts start "python3" from PATH when their file is started itself;
        // the Python the program is linked against is the one whose packages the
        // build installs, as it is the only python3 on a plain Debian system.
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(LinkedPythonPrefix() + "/bin:") + path);
        QDir().mkpath(QString::fromStdString(CacheFolder()));
        catalogue.ToolFiles.SetFilePatterns("*.tool", false, true);
        catalogue.ToolFiles.SetSearchFolders(ShippedToolsFolder());
        catalogue.ReloadTools();
        rig = std::make_unique<ScriptRunRig>(catalogue);
    }

    void UseMode(int mode, const std::string& cacheAge = "0")
    {
        rig->UseMode(mode, {temp.file("Temp"), ShippedToolsFolder(), temp.path(), CacheFolder()}, cacheAge);
    }

    std::string CacheFolder() const { return temp.file("Temp/Cache"); }

    // One script entry of the tool with this id; the output when it succeeded.
    bool RunEntry(int kind, const std::string& id, const std::string& options, const std::string& input,
                  std::string& output, const std::string& itemArguments = "")
    {
        return rig->scripts->RunScriptEntry(kind, input, output, id, "Shipped " + id, options, itemArguments);
    }

    bool RunSearch(const std::string& id, const std::string& options, const std::string& label,
                   const std::string& search, std::string& output)
    {
        return RunEntry(1, id, options, "", output, ItemArguments(label, search, rig->host.pythonExe));
    }

    // The converter from this format to HTML, run as the output views run it.
    std::string ConvertToHtml(const std::string& format, const std::string& text, std::string& html)
    {
        const TKvFileTool* tool =
            catalogue.FindToolByFields({{"type", "converter"}, {"convertfrom", format}, {"convertto", "HTML"}});
        if (tool == nullptr)
            return "no converter from " + format;
        return rig->scripts->RunScript(tool->GetField("commandlineapp", ""), tool->ToolLabel(),
                                       tool->GetField("startingargs", ""), text, html,
                                       ToolFieldIsTrue(tool->GetField("embeddable", "")), tool->FilenameFolder());
    }

    std::string LastError() const { return rig->LastError(); }

    TempFolder temp;
    TKvFileToolManager catalogue;
    std::unique_ptr<ScriptRunRig> rig;
};
