#include "Ttoolfilemanager.h"

#include "KvReadLimits.h"
#include "KvToolTextLines.h"
#include "Kvutils_mini.h"
#include "Kvutils_win.h"

namespace {

// Collects the fields of one tool file into tools as the lines arrive.
class ToolFileReader
{
public:
    ToolFileReader(const ConfigEntry& entry, std::vector<std::unique_ptr<TKvFileTool>>& tools)
        : m_entry(entry), m_tools(tools)
    {
    }

    void TakeLine(const std::string& line)
    {
        if (line.empty() || line.compare(0, 2, "//") == 0)
            return;
        if (line[0] != '@') {
            ContinueValue(line);
            return;
        }
        ClosePendingField();
        if (line == "@") {
            m_startsNewTool = true;
            return;
        }
        std::string value = line.substr(1);
        std::string key;
        PopFirstField(value, key, '=');
        if (key.empty())
            return;
        m_pendingKey = key;
        m_pendingValue = value;
    }

    int ToolsRead() const { return m_toolsRead; }

private:
    // Lines before the first field gather here too, and the next field overwrites them.
    void ContinueValue(const std::string& line)
    {
        if (!m_pendingValue.empty())
            m_pendingValue += '\n';
        m_pendingValue += line;
    }

    void ClosePendingField()
    {
        if (!m_pendingKey.empty())
            StoreField(m_pendingKey, m_pendingValue);
        m_pendingKey.clear();
        m_pendingValue.clear();
    }

    void StoreField(const std::string& key, const std::string& value)
    {
        if (m_startsNewTool) {
            auto tool = std::make_unique<TKvFileTool>();
            tool->SetField("filename", m_entry.Path);
            tool->SetField("filelabel", m_entry.Label);
            m_tools.push_back(std::move(tool));
            m_startsNewTool = false;
            ++m_toolsRead;
        }
        m_tools.back()->SetField(key, value);
    }

    const ConfigEntry& m_entry;
    std::vector<std::unique_ptr<TKvFileTool>>& m_tools;
    std::string m_pendingKey;
    std::string m_pendingValue;
    bool m_startsNewTool = true;
    int m_toolsRead = 0;
};

} // namespace

std::string TKvFileTool::ToolLabel() const
{
    const auto label = Fields.find("label");
    if (label != Fields.end())
        return label->second;
    return "unlabeled tool from " + GetField("filelabel", "unknown file");
}

int TKvFileToolManager::ReloadTools()
{
    DeleteAllTools();
    RefusedFiles.clear();
    ToolFiles.ScanFolders(true);
    int count = 0;
    for (const auto& entry : ToolFiles.Entries)
        count += ParseToolFile(*entry);
    return count;
}

int TKvFileToolManager::ParseToolFile(const ConfigEntry& entry)
{
    std::string text;
    long long fileBytes = 0;
    // Only a regular file is read: a pipe or device named like a tool file would
    // block the scan or never end. A file far larger than any tool file is no tool
    // file, and reading it could take the machine's memory.
    const KvReadOutcome outcome = ReadTextFileToStringWithin(text, entry.Path, MaxToolFileBytes, fileBytes);
    if (outcome == KvReadOutcome::TooLarge)
        RefusedFiles.push_back(OversizedToolFileNote(entry.Path, fileBytes));
    if (outcome != KvReadOutcome::Read)
        return 0;

    ToolFileReader reader(entry, ToolList);
    KvToolTextLines lines(text);
    std::string line;
    while (lines.Next(line))
        reader.TakeLine(line);
    // A closing separator line makes the last field of the file be stored like the
    // others, unless a quote left open takes it into its own line, as it would in
    // the file's text.
    if (!lines.LeftQuoteOpen())
        reader.TakeLine("@");
    return reader.ToolsRead();
}

std::string OversizedToolFileNote(const std::string& path, long long fileBytes)
{
    return "ERROR: The tool file " + path + " was not read: it " + SizeBeyondLimitText(fileBytes, MaxToolFileBytes) +
           " a tool file may hold.";
}

TKvFileTool* TKvFileToolManager::FindToolById(const std::string& id) const
{
    for (const auto& tool : ToolList) {
        if (tool->GetField("id", "") == id)
            return tool.get();
    }
    return nullptr;
}

TKvFileTool* TKvFileToolManager::FindToolByFields(const Tstrstrmap& criteria) const
{
    for (const auto& tool : ToolList) {
        bool matches = true;
        for (const auto& [key, value] : criteria) {
            if (tool->GetField(key, "") != value) {
                matches = false;
                break;
            }
        }
        if (matches)
            return tool.get();
    }
    return nullptr;
}
