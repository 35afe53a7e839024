#pragma once

// The road from the Run button to the output text: the parse stage, the search stage
// (with the post filter) and the output stage. Kept apart from the main window, which
// is its host, so tests drive a whole run with a recording host and fake scripts.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ScriptListText.h"

// The main pages a stage shows.
enum class TPipelinePage {
    Current,  // keep the active page: only line the navigation tree up with it
    TextInput,
    ParsedInput,
    SearchConfig,
    ResultGrid,
    OutputConfig,
    OutputPreview,
};

// One row of the parsed-input grid.
struct TParsedItem {
    std::string label;
    std::string search;
};

// Items of the option "After generating output switch to:".
enum TAfterOutputSwitch : int {
    AfterOutputShowPreview = 0,
    AfterOutputShowResultGrid = 1,
};

// What a run needs from the main window.
class TPipelineHost
{
public:
    virtual ~TPipelineHost() = default;

    // ---- options and interpreter ----
    // False when the interpreter mode is not usable; the user has been told why.
    virtual bool EnsurePythonReady() = 0;
    virtual std::string PythonExePath() = 0;
    // The option "Consider results pointing to same url as duplicates even if titles
    // don't match."
    virtual bool SameUrlIsDuplicate() = 0;
    // Index of the option "After generating output switch to:".
    virtual int AfterOutputSwitch() = 0;

    // ---- input editor and script lists ----
    virtual std::string InputText() = 0;
    virtual int InputLineCount() = 0;
    // Focus to the input editor when it is visible.
    virtual void FocusInput() = 0;
    virtual std::vector<ScriptEntryRow> ScriptEntries(int kind) = 0;
    // One script run; false after a failure it has reported (which requests the abort).
    // itemArguments reach the script unchanged.
    virtual bool RunScriptEntry(int kind, const std::string& input, std::string& output, const std::string& id,
                                const std::string& label, const std::string& options,
                                const std::string& itemArguments) = 0;

    // ---- grids and output views ----
    virtual void ClearResults() = 0;
    // True when there is at least one item and every item has a label and search terms.
    virtual bool FillParsedInputGrid(const std::string& parsedText) = 0;
    virtual std::string ParsedInputText() = 0;
    virtual std::vector<TParsedItem> ParsedItems() = 0;
    // Takes the text over: a run's results are large.
    virtual void FillResultGrid(std::string results) = 0;
    virtual int ResultGridRowCount() = 0;
    virtual int ScoreThreshold() = 0;
    virtual std::string FilterResultsForOutput(int minimumScore) = 0;
    // May clear success (a failed conversion).
    virtual void ShowOutput(const std::string& output, const std::string& format, bool& success) = 0;

    // ---- pages and status ----
    virtual void ShowPage(TPipelinePage page, bool processMessages) = 0;
    virtual void ShowOutputPreviewTab() = 0;
    virtual void SetStatus(const std::string& text) = 0;

    // ---- progress and the abort flag ----
    virtual void MarkRunStart() = 0;
    virtual void BeginPhase(const std::string& phaseName, bool standalone, const std::string& header) = 0;
    virtual void EndPhase(bool succeeded, const std::string& phaseName, bool standalone) = 0;
    virtual void ShowElapsed(bool succeeded) = 0;
    // Also requests the abort.
    virtual void ProgressError(const std::string& text) = 0;
    virtual void ProgressAddLine(const std::string& text, int style) = 0;
    virtual void ProgressSetSteps(int steps) = 0;
    virtual void ProgressSetPosition(int step, const std::string& text) = 0;
    virtual bool AbortRequested() = 0;
    virtual void ClearAbort() = 0;
};

class TScriptPipeline
{
public:
    explicit TScriptPipeline(TPipelineHost& host) : m_host(host) {}

    // limit > 0: a test run on the first limit input items; -1: all items.
    void RunAllStages(bool standalone, int limit);
    bool ParseInputStage(bool standalone, int limit);
    bool SearchStage(bool postFilter, bool standalone, int limit);
    bool OutputStage(bool standalone);

    // count: how many scripts of the kind are enabled (search) or ran (the others).
    bool RunScriptsForStage(int kind, const std::string& input, std::string& output, int& count);
    bool RunScriptChain(int kind, const std::string& input, std::string& output, int& count);
    bool RunSearchScripts(int kind, const std::string& input, std::string& output, int& count);

private:
    // Runs each enabled entry in list order until run fails or the abort flag is
    // found set before an entry; false then.
    bool RunEnabledEntries(const std::vector<ScriptEntryRow>& entries,
                           const std::function<bool(const ScriptEntryRow&)>& run);
    // A stage error: the page, the status bar and the progress dialog.
    void ReportStageError(const std::string& text, TPipelinePage page);
    std::string ParseWithoutScripts(const std::string& input);
    void MergeNewResults(const std::string& results, std::set<std::string>& seen, std::string& output);
    void ShowPageAfterOutput();

    TPipelineHost& m_host;
};

// Takes the "OUTPUTFORMAT=" line off the output and returns the format, "UNKNOWN"
// when the output names none.
std::string ExtractOutputFormat(std::string& output);

// "   Note: Test mode enabled so only first " + limit + " items were processed."
std::string TestModeNote(int limit);

// How many rows of a script list are enabled.
int EnabledEntryCount(const std::vector<ScriptEntryRow>& entries);
