#include "ScriptPipeline.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "KvRegularFile.h"
#include "Kvutils_commandparse.h"
#include "ResultLines.h"
#include "ScriptContract.h"
#include "ScriptKinds.h"

namespace {

const char* const kCrLf = "\r\n";
const char* const kParsePhase = "Parsing input.";
const char* const kOutputMarker = "OUTPUTFORMAT=";
const char* const kUnknownFormat = "UNKNOWN";

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The name after "OUTPUTFORMAT=" on an "<!--" line ends where the comment closes.
std::string FormatNameOnLine(const std::string& line, size_t markerAt)
{
    std::string name = line.substr(markerAt + std::string(kOutputMarker).size());
    if (!StartsWith(line, "<!--"))
        return name;
    const size_t close = name.find("-->");
    if (close != std::string::npos)
        name = name.substr(0, close);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    return name;
}

// The progress log's style for a line that tells of something that went wrong.
constexpr int kErrorLineStyle = 6;

// The line without its NUL bytes, which no script could be given; every other byte
// stays, as the user typed it.
void AppendWithoutNulBytes(std::string& to, std::string_view line)
{
    for (const char c : line) {
        if (c != '\0')
            to += c;
    }
}

// Each control byte as its Unicode control picture (a NUL as U+2400), so that a
// message shows the text with the byte where it stands.
std::string VisibleText(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
            shown += "\xE2\x90";
            shown += static_cast<char>(0x80 + byte);
        } else if (byte == 0x7F) {
            shown += "\xE2\x90\xA1";
        } else {
            shown += c;
        }
    }
    return shown;
}

// A NUL byte would cut the argument short, and the script would search for something
// the user never wrote.
bool CanBeGivenToAScript(const TParsedItem& item)
{
    return !HoldsNulByte(item.label) && !HoldsNulByte(item.search);
}

std::string NotSearchedText(size_t line, const TParsedItem& item)
{
    std::string text = "Parsed input line " + std::to_string(line) + ", '" + VisibleText(item.label) + "'";
    if (item.search != item.label)
        text += " (search terms '" + VisibleText(item.search) + "')";
    return text + ", was not searched: it holds a NUL byte, which no script argument can carry.";
}

} // namespace

int EnabledEntryCount(const std::vector<ScriptEntryRow>& entries)
{
    int count = 0;
    for (const ScriptEntryRow& entry : entries)
        count += entry.enabled ? 1 : 0;
    return count;
}

std::string TestModeNote(int limit)
{
    return "   Note: Test mode enabled so only first " + std::to_string(limit) + " items were processed.";
}

std::string ExtractOutputFormat(std::string& output)
{
    if (output.size() < 2)
        return kUnknownFormat;
    if (!StartsWith(output, "//") && !StartsWith(output, "<!--"))
        return kUnknownFormat;
    // Views into the output: the only copy made is the new output itself.
    std::string_view rest = output;
    std::string_view firstLine;
    TakeFirstPart(rest, firstLine, "\n", true);
    const std::string line(firstLine);
    const size_t markerAt = line.find(kOutputMarker);
    if (markerAt == std::string::npos) {
        std::string joined;
        joined.reserve(line.size() + 2 + rest.size());
        joined.append(line).append(kCrLf).append(rest);
        output = std::move(joined);
        return kUnknownFormat;
    }
    output.assign(rest);
    return FormatNameOnLine(line, markerAt);
}

void TScriptPipeline::ReportStageError(const std::string& text, TPipelinePage page)
{
    m_host.ShowPage(page, false);
    m_host.SetStatus(text);
    m_host.ProgressError(text);
}

void TScriptPipeline::RunAllStages(bool standalone, int limit)
{
    if (standalone)
        m_host.MarkRunStart();
    if (!m_host.EnsurePythonReady())
        return;
    m_host.BeginPhase("Running.", standalone, "");
    bool success = true;
    if (!m_host.AbortRequested())
        success = ParseInputStage(false, limit);
    if (!m_host.AbortRequested() && success)
        success = SearchStage(true, false, limit);
    if (!m_host.AbortRequested() && success)
        success = OutputStage(false);
    const bool noted = limit > 0 && success;
    m_host.EndPhase(success, "Processing.", standalone);
    if (noted)
        m_host.ProgressAddLine("   " + TestModeNote(limit), 0);
    if (standalone)
        m_host.ShowElapsed(success);
    m_host.ClearAbort();
}

std::string TScriptPipeline::ParseWithoutScripts(const std::string& input)
{
    std::string parsed;
    TResultLineWalk walk(input);
    std::string_view line;
    while (walk.NextContent(line)) {
        parsed += "label=";
        AppendWithoutNulBytes(parsed, line);
        parsed += "|||search=";
        AppendWithoutNulBytes(parsed, line);
        parsed += kCrLf;
    }
    return parsed;
}

bool TScriptPipeline::ParseInputStage(bool standalone, int limit)
{
    if (standalone)
        m_host.MarkRunStart();
    if (!m_host.EnsurePythonReady())
        return false;
    m_host.ClearResults();
    const std::string text = m_host.InputText();
    if (m_host.InputLineCount() < 10 && FrameworkTrimmed(text).empty()) {
        m_host.ShowPage(TPipelinePage::TextInput, true);
        m_host.FocusInput();
        m_host.BeginPhase(kParsePhase, standalone, "");
        m_host.ProgressError("Error: You need to type in some input lines to search for.");
        m_host.EndPhase(false, kParsePhase, standalone);
        if (standalone)
            m_host.ShowElapsed(false);
        return false;
    }
    m_host.ShowPage(TPipelinePage::ParsedInput, true);
    m_host.BeginPhase(kParsePhase, standalone, "");

    const std::string input = limit > 0 ? FirstInputItems(text, limit) : text;
    bool success = true;
    std::string parsed;
    if (EnabledEntryCount(m_host.ScriptEntries(ScriptKindPreprocess)) == 0) {
        parsed = ParseWithoutScripts(input);
        m_host.ProgressSetSteps(1);
        m_host.ProgressSetPosition(1, "");
        if (parsed.empty()) {
            ReportStageError("Error: No input lines to process.  Aborting.", TPipelinePage::TextInput);
            success = false;
        }
    } else {
        int runs = 0;
        success = RunScriptsForStage(ScriptKindPreprocess, input, parsed, runs);
    }
    // An abort handled while the stage showed its page is seen by no script when none
    // is enabled, and the stage's end would clear it: the stage fails here.
    if (success && m_host.AbortRequested())
        success = false;
    if (!success)
        parsed.clear();
    const bool complete = m_host.FillParsedInputGrid(parsed);
    if (success && !complete) {
        ReportStageError("Error: Parsed input has problems (missing label or search components).  Aborting.",
                         TPipelinePage::TextInput);
        success = false;
    }
    const size_t items = m_host.ParsedItems().size();
    m_host.EndPhase(success, "Parsing input, " + std::to_string(items) + " input items.", standalone);
    if (standalone)
        m_host.ShowElapsed(success);
    return success;
}

bool TScriptPipeline::SearchStage(bool postFilter, bool standalone, int limit)
{
    if (standalone)
        m_host.MarkRunStart();
    if (!m_host.EnsurePythonReady())
        return false;
    m_host.ClearResults();
    m_host.ShowPage(TPipelinePage::ResultGrid, true);
    m_host.BeginPhase("Conducting search.", standalone,
                      "Conducting search.. You may abort at any time, cacheing will re-use finished searches.");
    const std::string parsed = m_host.ParsedInputText();
    const std::string input = limit > 0 ? FirstInputItems(parsed, limit) : parsed;
    std::string results;
    int enabledScripts = 0;
    bool success = RunScriptsForStage(ScriptKindSearch, input, results, enabledScripts);
    // EndPhase clears the flag: an abort that stopped the search is taken first.
    const bool aborted = !success && m_host.AbortRequested();
    m_host.EndPhase(success, "", standalone);
    if (enabledScripts == 0) {
        ReportStageError("Error: No search scripts enabled.  Aborting.", TPipelinePage::SearchConfig);
        success = false;
    }
    if (success && postFilter && !m_host.AbortRequested()) {
        m_host.BeginPhase("Performing post-filtering", false,
                          "Performing post-filtering.. You may abort at any time, cacheing will re-use finished "
                          "searches.");
        std::string filtered;
        int runs = 0;
        success = RunScriptsForStage(ScriptKindPostprocess, results, filtered, runs);
        // A failed post filter leaves the merged search results in place: they are
        // what the search found, and the grid shows them.
        if (success)
            results = std::move(filtered);
        m_host.EndPhase(success, "", standalone);
    }
    m_host.FillResultGrid(std::move(results));
    // An aborted or failed search has been reported; its empty grid is no second error.
    if (!aborted && m_host.ResultGridRowCount() == 0) {
        ReportStageError("Error: No results returned from search engines queried.  Stopping.",
                         TPipelinePage::SearchConfig);
        success = false;
    }
    if (standalone)
        m_host.ShowElapsed(success);
    return success;
}

void TScriptPipeline::ShowPageAfterOutput()
{
    switch (m_host.AfterOutputSwitch()) {
    case AfterOutputShowPreview:
        m_host.ShowOutputPreviewTab();
        m_host.ShowPage(TPipelinePage::OutputPreview, false);
        break;
    case AfterOutputShowResultGrid:
        m_host.ShowPage(TPipelinePage::ResultGrid, false);
        break;
    default:
        break;
    }
    m_host.ShowPage(TPipelinePage::Current, true);
}

bool TScriptPipeline::OutputStage(bool standalone)
{
    if (standalone)
        m_host.MarkRunStart();
    if (!m_host.EnsurePythonReady())
        return false;
    ShowPageAfterOutput();
    m_host.BeginPhase("Generating output", standalone, "");
    const std::string input = m_host.FilterResultsForOutput(m_host.ScoreThreshold());
    bool success = true;
    std::string output;
    if (CountContentLines(input) == 0) {
        ReportStageError("Error: No (enabled) results selected for output.  Stopping.", TPipelinePage::ResultGrid);
        success = false;
    } else {
        int runs = 0;
        success = RunScriptsForStage(ScriptKindOutput, input, output, runs);
        // An abort that came before the first script has been reported; the scripts
        // that did not run are no missing ones.
        const bool aborted = !success && m_host.AbortRequested();
        if (!aborted && runs == 0) {
            ReportStageError("Error: No output format scripts were enabled. No output generated.",
                             TPipelinePage::OutputConfig);
            success = false;
        } else if (!aborted && runs > 1) {
            ReportStageError("Error: Only one output format script should be enabled, but " + std::to_string(runs) +
                                 " were checked.",
                             TPipelinePage::OutputConfig);
            success = false;
        }
    }
    std::string format;
    if (!success || output.empty())
        output.clear();
    else
        format = ExtractOutputFormat(output);
    m_host.ShowOutput(output, format, success);
    m_host.EndPhase(success, "", standalone);
    if (standalone)
        m_host.ShowElapsed(success);
    return success;
}

bool TScriptPipeline::RunScriptsForStage(int kind, const std::string& input, std::string& output, int& count)
{
    if (kind == ScriptKindSearch)
        return RunSearchScripts(kind, input, output, count);
    return RunScriptChain(kind, input, output, count);
}

bool TScriptPipeline::RunEnabledEntries(const std::vector<ScriptEntryRow>& entries,
                                        const std::function<bool(const ScriptEntryRow&)>& run)
{
    for (const ScriptEntryRow& entry : entries) {
        if (m_host.AbortRequested())
            return false;
        if (entry.enabled && !run(entry))
            return false;
    }
    return true;
}

bool TScriptPipeline::RunScriptChain(int kind, const std::string& input, std::string& output, int& count)
{
    const std::vector<ScriptEntryRow> entries = m_host.ScriptEntries(kind);
    output.clear();
    m_host.ProgressSetSteps(EnabledEntryCount(entries));
    int runs = 0;
    // The last output is the next script's input; a stage's texts are large, so they
    // are handed on, not copied.
    std::string chained;
    const std::string* stageInput = &input;
    // The bar counts finished scripts; the text names the one that runs.
    const bool success = RunEnabledEntries(entries, [&](const ScriptEntryRow& entry) {
        m_host.ProgressSetPosition(runs, entry.id);
        const bool ran = m_host.RunScriptEntry(kind, *stageInput, output, entry.id, entry.label, entry.options, "");
        ++runs;
        // An abort pressed while this script ran counts as soon as it returns, also
        // after the last script of the list.
        if (!ran || m_host.AbortRequested())
            return false;
        chained.swap(output);
        stageInput = &chained;
        return true;
    });
    if (runs == 0)
        output = input;
    else if (success)
        output.swap(chained);
    if (success)
        m_host.ProgressSetPosition(runs, "");
    count = runs;
    return success;
}

void TScriptPipeline::MergeNewResults(const std::string& results, std::set<std::string>& seen, std::string& output)
{
    const bool sameUrlIsDuplicate = m_host.SameUrlIsDuplicate();
    TResultLineWalk walk(results);
    std::string_view line;
    while (walk.Next(line)) {
        if (seen.insert(ResultDuplicateKey(line, sameUrlIsDuplicate)).second) {
            output += line;
            output += kCrLf;
        }
    }
}

namespace {

void ReserveForMerge(std::string& output, size_t resultsSize, int callsLeft)
{
    if (output.size() + resultsSize <= output.capacity())
        return;
    // Room for every call left to find as much as this one, so a long run grows its
    // text a few times, not at every doubling; up to a bound, after which it doubles.
    constexpr size_t kMostReserved = size_t{64} << 20;
    const size_t expected = output.size() + resultsSize * static_cast<size_t>(std::max(callsLeft, 1));
    output.reserve(std::max(std::min(expected, kMostReserved), output.size() + resultsSize));
}

} // namespace

bool TScriptPipeline::RunSearchScripts(int kind, const std::string& /*input*/, std::string& output, int& count)
{
    const std::vector<ScriptEntryRow> entries = m_host.ScriptEntries(kind);
    const std::vector<TParsedItem> items = m_host.ParsedItems();
    const int enabled = EnabledEntryCount(entries);
    const int steps = static_cast<int>(items.size()) * enabled;
    const std::string pythonExe = m_host.PythonExePath();
    bool success = true;
    output.clear();
    m_host.ProgressSetSteps(steps);
    m_host.ProgressSetPosition(0, "");
    std::set<std::string> seen;
    int done = 0;
    size_t line = 0;
    for (const TParsedItem& item : items) {
        ++line;
        if (!success || m_host.AbortRequested()) {
            success = false;
            break;
        }
        // One item that no script can be given costs that item alone: it is named,
        // and the others are searched.
        if (!CanBeGivenToAScript(item)) {
            m_host.ProgressAddLine(NotSearchedText(line, item), kErrorLineStyle);
            done += enabled;
            continue;
        }
        // The item's values travel as arguments of their own, never through the
        // options text, so no label can add or change an argument.
        const std::string itemArguments = ItemArguments(item.label, item.search, pythonExe);
        int j = 0;
        // The bar counts finished searches; the text names the one that runs.
        success = RunEnabledEntries(entries, [&](const ScriptEntryRow& entry) {
            ++j;
            m_host.ProgressSetPosition(done, item.label + " (" + std::to_string(j) + ")");
            std::string results;
            if (!m_host.RunScriptEntry(kind, "", results, entry.id, entry.label, entry.options, itemArguments))
                return false;
            ReserveForMerge(output, results.size(), steps - done);
            MergeNewResults(results, seen, output);
            ++done;
            return true;
        });
    }
    // An abort pressed during the last script is seen here.
    if (success && m_host.AbortRequested())
        success = false;
    if (success)
        m_host.ProgressSetPosition(steps, "");
    // The enabled scripts, whether or not an abort came before the first item.
    count = enabled;
    return success;
}
