// The pipeline driven through a recording host: fake scripts, a progress transcript
// (the dialog's log with each line's style, the steps, pages and status texts) and
// the texts the stages hand to the grids and the output views.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "Kvutils_commandparse.h"
#include "ProgressRules.h"
#include "ResultLines.h"
#include "ScriptContract.h"
#include "ScriptKinds.h"
#include "ScriptPipeline.h"

namespace {

using namespace std::string_literals;

// One script run as the host received it, kept in run order: the kind, entry id, stage input,
// entry options and per-item arguments.
struct ScriptCall {
    int kind = 0;
    std::string id;
    std::string input;
    std::string options;
    std::string itemArguments;
};

// A fake script: gets the call, writes its output; false = the script failed.
using FakeScript = std::function<bool(const ScriptCall&, std::string&)>;

// Transcript names for pages, spelled as the expected transcripts spell them; a value outside the
// switch prints as a question mark.
const char* PageName(TPipelinePage page)
{
    switch (page) {
    case TPipelinePage::Current: return "(current)";
    case TPipelinePage::TextInput: return "1. Text Input";
    case TPipelinePage::ParsedInput: return "3. Parsed Input Lines";
    case TPipelinePage::SearchConfig: return "4. Search Configuration";
    case TPipelinePage::ResultGrid: return "7. Result Grid";
    case TPipelinePage::OutputConfig: return "8. Output Configuration";
    case TPipelinePage::OutputPreview: return "9. Output Preview";
    }
    return "?";
}

std::string Std(const QString& text)
{
    // The transcript holds std::string, while the phase texts come back as QString.
    return text.toStdString();
}

// The values a search script finds in its item arguments.
std::map<std::string, std::string> ItemValues(const std::string& itemArguments)
{
    // Pairs the split arguments as name then value; a lone trailing argument is ignored and a
    // repeated name keeps its last value. Example: --label Apple --search apple gives --label to
    // Apple and --search to apple.
    std::map<std::string, std::string> values;
    const std::vector<std::string> arguments = SplitCommandLine(itemArguments);
    for (size_t i = 0; i + 1 < arguments.size(); i += 2)
        values[arguments[i]] = arguments[i + 1];
    return values;
}

// Like the test Tools folder's search script: one result of its own, one at an
// address all sites share (in capitals for "beta"), a comment and a keyless line.
FakeScript SiteSearch(const std::string& site)
{
    // Each call returns a comment line, a scored result on the site's own address, an unscored
    // result on a shared address and a line holding only an excerpthtml key, all ended by CRLF.
    return [site](const ScriptCall& call, std::string& output) {
        const std::string label = ItemValues(call.itemArguments)["--label"];
        // Beta's shared address differs from alpha's only in letter case, which lets
        // DuplicateResultsAreDroppedAcrossScriptsAndItems tell the two duplicate rules apart.
        const std::string shared = site == "beta" ? "HTTP://SHARED.EXAMPLE/" + label : "http://shared.example/" + label;
        output = "# results from " + site + "\r\nlabel=" + label + "|||url=http://" + site + ".example/" + label +
                 "|||linktitle=" + label + " on " + site + "|||score=50\r\nlabel=" + label + "|||url=" + shared +
                 "|||linktitle=Shared by " + site + "\r\nexcerpthtml=no key from " + site + "\r\n";
        return true;
    };
}

// Plays the UI for TScriptPipeline: public fields set before a run choose the input, the script
// lists and options, and fields read after it hold the calls, grid texts, shown output and one
// transcript line per UI call. The abort flag is set by ProgressError and cleared by EndPhase and
// ClearAbort, which the abort tests depend on.
class RecordingPipelineHost : public TPipelineHost
{
public:
    // ---- what the test sets ----
    std::string input;
    // Rows per script kind in the order Enable added them; a kind never enabled yields an empty
    // list.
    std::map<int, std::vector<ScriptEntryRow>> lists;
    // Fake scripts by entry id; an enabled id with no script here fails when run.
    std::map<std::string, FakeScript> scripts;
    bool sameUrlIsDuplicate = true;
    int afterOutput = AfterOutputShowPreview;
    // Minimum score FilterResultsForOutput keeps.
    int threshold = 0;
    std::string pythonExe;
    // False makes each stage entry stop right after MarkRunStart, as
    // AnUnusableInterpreterStopsBeforeAnyPhase shows.
    bool pythonReady = true;

    // ---- what the run leaves ----
    std::vector<std::string> transcript;
    std::vector<ScriptCall> calls;
    std::string parsedText;
    std::vector<TParsedItem> items;
    std::string resultsText;
    // Starts as a marker distinct from the empty text ClearResults leaves, so tests can tell
    // whether anything cleared or showed output.
    std::string shownOutput = "(not shown)";
    std::string shownFormat;
    bool abort = false;
    // Called after every script run, as an Abort click during it would be.
    std::function<void(const ScriptCall&)> duringScript;
    // Called where a page is shown with pending messages processed, as a click
    // handled there would be.
    std::function<void(TPipelinePage)> whileMessagesRun;

    void Enable(int kind, const std::string& id, bool enabled = true, const std::string& options = "")
    {
        // The label is built from the id, and the id fills both the id and last fields; a disabled
        // row is listed but never run.
        lists[kind].push_back({enabled, id, "Label of " + id, options, id});
    }

    std::string Transcript() const
    {
        // Every line, the last included, ends in LF, so expected texts end in "\n".
        std::string text;
        for (const std::string& line : transcript)
            text += line + "\n";
        return text;
    }

    // The Abort button: the dialog's error line, which requests the abort.
    void PressAbort() { ProgressError("Aborting.."); }

    bool EnsurePythonReady() override { return pythonReady; }
    std::string PythonExePath() override { return pythonExe; }
    bool SameUrlIsDuplicate() override { return sameUrlIsDuplicate; }
    int AfterOutputSwitch() override { return afterOutput; }
    std::string InputText() override { return input; }
    int InputLineCount() override
    {
        // One more than the count of LF characters: "a\r\nb" gives 2 and twelve LFs give 13; a CR
        // alone does not count.
        int lines = 1;
        for (char c : input)
            lines += c == '\n' ? 1 : 0;
        return lines;
    }
    void FocusInput() override { transcript.push_back("focus input"); }
    std::vector<ScriptEntryRow> ScriptEntries(int kind) override { return lists[kind]; }

    bool RunScriptEntry(int kind, const std::string& stageInput, std::string& output, const std::string& id,
                        const std::string& /*label*/, const std::string& options,
                        const std::string& itemArguments) override
    {
        // Order matters: an argument holding NUL is refused before the call is recorded, so such
        // items never appear in calls; then the call is recorded, the fake runs, and duringScript
        // fires after the run whether or not it succeeded. A failure clears partial output and
        // logs an error line, which also sets abort.
        output.clear();
        // As the script runner does: an argument would be cut at the NUL.
        if (itemArguments.find('\0') != std::string::npos) {
            ProgressError("Script execution error: A script argument holds a NUL byte.\r\nStopping..");
            return false;
        }
        const ScriptCall call{kind, id, stageInput, options, itemArguments};
        calls.push_back(call);
        const auto script = scripts.find(id);
        // A missing id short-circuits to failure without running anything.
        const bool ok = script != scripts.end() && script->second(call, output);
        if (duringScript)
            duringScript(call);
        if (!ok) {
            output.clear();
            ProgressError("Script execution error: " + id + " failed.\r\nStopping..");
        }
        return ok;
    }

    void ClearResults() override
    {
        // Empties the grid text and the shown output, so later checks see this run's state rather
        // than the initial marker.
        transcript.push_back("clear results");
        resultsText.clear();
        shownOutput.clear();
        shownFormat.clear();
    }
    bool FillParsedInputGrid(const std::string& text) override
    {
        // Rebuilds items from content lines only and succeeds only with at least one item, each
        // having both label and search terms; "search=only terms" alone gives an item with an
        // empty label, so the parse fails.
        parsedText = text;
        items.clear();
        bool complete = true;
        TResultLineWalk walk(text);
        std::string_view line;
        while (walk.NextContent(line)) {
            const ResultFields fields = ParseResultLine(line);
            items.push_back({fields.label, fields.search});
            complete = complete && !fields.label.empty() && !fields.search.empty();
        }
        return complete && !items.empty();
    }
    std::string ParsedInputText() override { return parsedText; }
    std::vector<TParsedItem> ParsedItems() override { return items; }
    void FillResultGrid(std::string results) override { resultsText = std::move(results); }
    // Counts content lines only, so comment lines are no rows.
    int ResultGridRowCount() override { return CountContentLines(resultsText); }
    int ScoreThreshold() override { return threshold; }
    std::string FilterResultsForOutput(int minimumScore) override
    {
        // Keeps content lines whose score reaches the minimum and joins them with CRLF, with no
        // line end after the last. At threshold 0 the unscored "Shared by" lines stay, as
        // FullRunOfThreeItems shows; at 1000 every line goes.
        std::string kept;
        TResultLineWalk walk(resultsText);
        std::string_view line;
        while (walk.NextContent(line))
            if (ResultScore(ParseResultLine(line)) >= minimumScore)
                kept += (kept.empty() ? "" : "\r\n") + std::string(line);
        return kept;
    }
    void ShowOutput(const std::string& output, const std::string& format, bool& /*success*/) override
    {
        // The success flag is left as the pipeline passed it.
        shownOutput = output;
        shownFormat = format;
        transcript.push_back("output views: format '" + format + "'");
    }
    void ShowPage(TPipelinePage page, bool processMessages) override
    {
        // "+messages" marks a page shown with pending messages processed; only then does
        // whileMessagesRun fire, which is where tests press Abort outside any script.
        transcript.push_back(std::string("page ") + PageName(page) + (processMessages ? " +messages" : ""));
        if (processMessages && whileMessagesRun)
            whileMessagesRun(page);
    }
    void ShowOutputPreviewTab() override { transcript.push_back("output tab Output Web Preview"); }
    void SetStatus(const std::string& text) override { transcript.push_back("status " + text); }
    void MarkRunStart() override { transcript.push_back("run start"); }
    // The progress dialog's log as BeginPhase and EndPhase write it ("style|text").
    void BeginPhase(const std::string& name, bool standalone, const std::string& header) override
    {
        // A standalone phase clears the log first, so a Run or Test run shows "(log cleared)" and
        // a nested stage does not.
        if (standalone)
            transcript.push_back("(log cleared)");
        transcript.push_back("0|" + Std(PhaseBeginText(QString::fromStdString(name))));
        if (!header.empty())
            transcript.push_back("header " + header);
        // Kept so EndPhase can name the phase when given an empty name.
        phase = name;
    }
    void EndPhase(bool succeeded, const std::string& name, bool standalone) override
    {
        if (!name.empty())
            phase = name;
        // Style 0 on success and 6 on failure; "[Ok]" only ends a standalone phase.
        transcript.push_back((succeeded ? "0|   " : "6|   ") + Std(PhaseEndText(succeeded, QString::fromStdString(phase))) +
                             (standalone ? " [Ok]" : ""));
        // Ending a phase clears the abort flag, so a later phase does not inherit it; a stage
        // without scripts must therefore fail itself when Abort is pressed during it.
        abort = false;
    }
    void ShowElapsed(bool succeeded) override
    {
        transcript.push_back(succeeded ? "position Done (* secs)." : "position Interrupted (* secs).");
    }
    void ProgressError(const std::string& text) override
    {
        // Every error line requests an abort, which is how PressAbort and failing scripts stop a
        // stage.
        abort = true;
        transcript.push_back("6|" + text);
    }
    void ProgressAddLine(const std::string& text, int style) override
    {
        transcript.push_back(std::to_string(style) + "|" + text);
    }
    void ProgressSetSteps(int steps) override { transcript.push_back("steps " + std::to_string(steps)); }
    void ProgressSetPosition(int step, const std::string& text) override
    {
        // Empty text leaves only the number, giving the bare "step 0" and closing "step N" lines.
        transcript.push_back("step " + std::to_string(step) + (text.empty() ? "" : " " + text));
    }
    bool AbortRequested() override { return abort; }
    void ClearAbort() override { abort = false; }

private:
    std::string phase;
};

// Output script: an HTML list of the titles it was given.
bool HtmlList(const ScriptCall& call, std::string& output)
{
    // The marker line declares the format; ExtractOutputFormat strips it, so shownOutput starts at
    // <ul>.
    output = "<!--OUTPUTFORMAT=HTML-->\r\n<ul>\r\n";
    TResultLineWalk walk(call.input);
    std::string_view line;
    while (walk.NextContent(line))
        output += "<li>" + ParseResultLine(line).linktitle + "</li>\r\n";
    output += "</ul>\r\n";
    return true;
}

// Postprocess: every content line gains post=checked.
bool MarkResults(const ScriptCall& call, std::string& output)
{
    TResultLineWalk walk(call.input);
    std::string_view line;
    // Next yields every line, comments included; only content lines gain the suffix, and each line
    // is re-ended with CRLF.
    while (walk.Next(line))
        output += std::string(line) + (IsContentLine(line) ? "|||post=checked" : "") + "\r\n";
    return true;
}

// How a run from the Run or Test button opens, up to its parse stage's first page.
const std::string kStandaloneRunOpens = "run start\n"
                                        "(log cleared)\n"
                                        "0|Begins: Running...\n"
                                        "clear results\n";

testing::AssertionResult EndsWith(const std::string& transcript, const std::string& tail)
{
    // Returning an AssertionResult prints the whole transcript and the wanted tail when the check
    // fails.
    if (transcript.size() >= tail.size() && transcript.compare(transcript.size() - tail.size(), tail.size(), tail) == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the transcript\n" << transcript << "does not end with\n" << tail;
}

class PipelineRun : public testing::Test
{
protected:
    RecordingPipelineHost host;
    // Declared after host, so the host exists when the pipeline takes it.
    TScriptPipeline pipeline{host};

    void SetUp() override
    {
        host.scripts["alpha"] = SiteSearch("alpha");
        host.scripts["beta"] = SiteSearch("beta");
        host.scripts["mark"] = MarkResults;
        host.scripts["html"] = HtmlList;
        host.scripts["html2"] = HtmlList;
        // Ids such as off, never registered here, fail if they ever run.
        host.scripts["fail"] = [](const ScriptCall&, std::string&) { return false; };
    }

    // Two search scripts, a postprocess and an HTML output script.
    void UseFullSetUp()
    {
        host.Enable(ScriptKindSearch, "alpha");
        // The disabled row sits between alpha and beta, so the step numbers show that disabled
        // rows are skipped.
        host.Enable(ScriptKindSearch, "off", false);
        host.Enable(ScriptKindSearch, "beta");
        host.Enable(ScriptKindPostprocess, "mark");
        host.Enable(ScriptKindOutput, "html");
    }

    std::vector<std::string> CalledIds() const
    {
        std::vector<std::string> ids;
        for (const ScriptCall& call : host.calls)
            ids.push_back(call.id);
        return ids;
    }
};

TEST_F(PipelineRun, FullRunOfThreeItems)
{
    UseFullSetUp();
    // Lines starting with # or // are no items, so three remain; the search has 6 steps, 3 items
    // times 2 enabled scripts, each step naming the label and the script's place.
    host.input = "Apple\r\n# not an item\r\nPear\r\n//neither\r\nPlum\r\n";
    pipeline.RunAllStages(true, -1);
    EXPECT_EQ(host.Transcript(),
              kStandaloneRunOpens +
              "page 3. Parsed Input Lines +messages\n"
              "0|Begins: Parsing input...\n"
              "steps 1\n"
              "step 1\n"
              "0|   Finished: Parsing input, 3 input items.\n"
              "clear results\n"
              "page 7. Result Grid +messages\n"
              "0|Begins: Conducting search...\n"
              "header Conducting search.. You may abort at any time, cacheing will re-use finished searches.\n"
              "steps 6\n"
              "step 0\n"
              "step 0 Apple (1)\n"
              "step 1 Apple (2)\n"
              "step 2 Pear (1)\n"
              "step 3 Pear (2)\n"
              "step 4 Plum (1)\n"
              "step 5 Plum (2)\n"
              "step 6\n"
              "0|   Finished: Conducting search.\n"
              "0|Begins: Performing post-filtering..\n"
              "header Performing post-filtering.. You may abort at any time, cacheing will re-use finished searches.\n"
              "steps 1\n"
              "step 0 mark\n"
              "step 1\n"
              "0|   Finished: Performing post-filtering\n"
              "output tab Output Web Preview\n"
              "page 9. Output Preview\n"
              "page (current) +messages\n"
              "0|Begins: Generating output..\n"
              "steps 1\n"
              "step 0 html\n"
              "step 1\n"
              "output views: format 'HTML'\n"
              "0|   Finished: Generating output\n"
              "0|   Finished: Processing. [Ok]\n"
              "position Done (* secs).\n");
    EXPECT_EQ(host.parsedText, "label=Apple|||search=Apple\r\nlabel=Pear|||search=Pear\r\nlabel=Plum|||search=Plum\r\n");
    std::string items;
    for (const char* label : {"Apple", "Pear", "Plum"})
        items += std::string("<li>") + label + " on alpha</li>\r\n<li>Shared by alpha</li>\r\n<li>" + label +
                 " on beta</li>\r\n";
    EXPECT_EQ(host.shownOutput, "<ul>\r\n" + items + "</ul>");
    // The output script's input carries mark's suffix, so it ran on the post-filtered results.
    EXPECT_NE(host.calls.back().input.find("|||post=checked"), std::string::npos);
    EXPECT_FALSE(host.abort);
}

TEST_F(PipelineRun, TestRunParsesTwoOfFiveLinesAndAddsTheNote)
{
    UseFullSetUp();
    host.input = "a\r\nb\r\nc\r\nd\r\ne";
    // A limit of 2 parses two of five lines, so the search has 4 steps, and the note follows the
    // successful end.
    pipeline.RunAllStages(true, 2);
    const std::string transcript = host.Transcript();
    EXPECT_NE(transcript.find("0|   Finished: Parsing input, 2 input items.\n"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("steps 4\n"), std::string::npos) << transcript;
    EXPECT_TRUE(EndsWith(transcript, "0|   Finished: Processing. [Ok]\n"
                                     "0|      Note: Test mode enabled so only first 2 items were processed.\n"
                                     "position Done (* secs).\n"));
}

TEST_F(PipelineRun, AFailedTestRunGetsNoNote)
{
    host.Enable(ScriptKindSearch, "fail");
    host.input = "a\r\nb\r\nc";
    // The search fails, so even in test mode the run ends aborted with no note.
    pipeline.RunAllStages(true, 2);
    EXPECT_EQ(host.Transcript().find("Note:"), std::string::npos) << host.Transcript();
}

TEST_F(PipelineRun, EmptyInput)
{
    UseFullSetUp();
    // Blanks, tabs and line ends alone count as no input: the stage fails before any step, shows
    // and focuses Text Input, and no script runs.
    host.input = "  \r\n\t";
    pipeline.RunAllStages(true, -1);
    EXPECT_EQ(host.Transcript(),
              kStandaloneRunOpens +
              "page 1. Text Input +messages\n"
              "focus input\n"
              "0|Begins: Parsing input...\n"
              "6|Error: You need to type in some input lines to search for.\n"
              "6|   Aborted: Parsing input.\n"
              "6|   Aborted: Processing. [Ok]\n"
              "position Interrupted (* secs).\n");
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(PipelineRun, TwelveBlankLinesPassTheEmptinessCheckButGiveNoItems)
{
    UseFullSetUp();
    host.input = std::string(12, '\n');
    // Called alone as a standalone stage, so results are cleared and the page shown before the log
    // is cleared. Twelve LFs pass the emptiness check but give 0 items, which fails on Text Input.
    pipeline.ParseInputStage(true, -1);
    EXPECT_EQ(host.Transcript(),
              "run start\n"
              "clear results\n"
              "page 3. Parsed Input Lines +messages\n"
              "(log cleared)\n"
              "0|Begins: Parsing input...\n"
              "steps 1\n"
              "step 1\n"
              "page 1. Text Input\n"
              "status Error: No input lines to process.  Aborting.\n"
              "6|Error: No input lines to process.  Aborting.\n"
              "6|   Aborted: Parsing input, 0 input items. [Ok]\n"
              "position Interrupted (* secs).\n");
}

TEST_F(PipelineRun, NoSearchScriptEnabled)
{
    host.Enable(ScriptKindSearch, "alpha", false);
    host.Enable(ScriptKindOutput, "html");
    host.input = "Apple";
    // With only disabled search scripts the search runs 0 steps and finishes, then two errors
    // follow and output never begins.
    pipeline.RunAllStages(false, -1);
    const std::string transcript = host.Transcript();
    const std::string searchPart = "0|Begins: Conducting search...\n"
                                   "header Conducting search.. You may abort at any time, cacheing will re-use "
                                   "finished searches.\n"
                                   "steps 0\n"
                                   "step 0\n"
                                   "step 0\n"
                                   "0|   Finished: Conducting search.\n"
                                   "page 4. Search Configuration\n"
                                   "status Error: No search scripts enabled.  Aborting.\n"
                                   "6|Error: No search scripts enabled.  Aborting.\n"
                                   "page 4. Search Configuration\n"
                                   "status Error: No results returned from search engines queried.  Stopping.\n"
                                   "6|Error: No results returned from search engines queried.  Stopping.\n"
                                   "6|   Aborted: Processing.\n";
    EXPECT_NE(transcript.find(searchPart), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("Generating output"), std::string::npos);
}

TEST_F(PipelineRun, TwoOutputScriptsBothRunAndTheStageFails)
{
    UseFullSetUp();
    host.Enable(ScriptKindOutput, "html2");
    host.input = "Apple";
    // Both enabled output scripts run before their count is checked; the stage then fails and
    // shows an empty format.
    pipeline.RunAllStages(true, -1);
    const std::string transcript = host.Transcript();
    const std::string outputPart = "0|Begins: Generating output..\n"
                                   "steps 2\n"
                                   "step 0 html\n"
                                   "step 1 html2\n"
                                   "step 2\n"
                                   "page 8. Output Configuration\n"
                                   "status Error: Only one output format script should be enabled, but 2 were "
                                   "checked.\n"
                                   "6|Error: Only one output format script should be enabled, but 2 were checked.\n"
                                   "output views: format ''\n"
                                   "6|   Aborted: Generating output\n"
                                   "6|   Aborted: Processing. [Ok]\n"
                                   "position Interrupted (* secs).\n";
    EXPECT_TRUE(EndsWith(transcript, outputPart));
    EXPECT_EQ(host.shownOutput, "");
}

TEST_F(PipelineRun, NoOutputScriptEnabled)
{
    host.Enable(ScriptKindSearch, "alpha");
    host.Enable(ScriptKindOutput, "html", false);
    host.input = "Apple";
    // The stages run one at a time; the output stage alone fails, on the Output Configuration
    // page.
    EXPECT_TRUE(pipeline.ParseInputStage(false, -1));
    EXPECT_TRUE(pipeline.SearchStage(true, true, -1));
    EXPECT_FALSE(pipeline.OutputStage(true));
    EXPECT_NE(host.Transcript().find("page 8. Output Configuration\n"
                                     "status Error: No output format scripts were enabled. No output generated.\n"),
              std::string::npos);
}

TEST_F(PipelineRun, NothingAboveTheThresholdStopsBeforeTheOutputScript)
{
    UseFullSetUp();
    // Every result scores 50 or has no score, all below 1000, so the output script never runs.
    host.threshold = 1000;
    host.input = "Apple";
    pipeline.RunAllStages(false, -1);
    EXPECT_NE(host.Transcript().find("page 7. Result Grid\n"
                                     "status Error: No (enabled) results selected for output.  Stopping.\n"),
              std::string::npos)
        << host.Transcript();
    EXPECT_EQ(CalledIds(), (std::vector<std::string>{"alpha", "beta", "mark"}));
}

TEST_F(PipelineRun, AbortBetweenItemsStopsBeforeTheNextItem)
{
    UseFullSetUp();
    host.input = "Apple\r\nPear\r\nPlum";
    // Abort pressed while the last search script of the first item runs.
    host.duringScript = [this](const ScriptCall& call) {
        if (call.id == "beta" && ItemValues(call.itemArguments)["--label"] == "Apple")
            host.PressAbort();
    };
    pipeline.RunAllStages(true, -1);
    const std::string transcript = host.Transcript();
    const std::string searchPart = "step 0\n"
                                   "step 0 Apple (1)\n"
                                   "step 1 Apple (2)\n"
                                   "6|Aborting..\n"
                                   "6|   Aborted: Conducting search.\n"
                                   "6|   Aborted: Processing. [Ok]\n"
                                   "position Interrupted (* secs).\n";
    EXPECT_TRUE(EndsWith(transcript, searchPart));
    EXPECT_EQ(CalledIds(), (std::vector<std::string>{"alpha", "beta"}));
    // The results found so far are in the grid.
    EXPECT_EQ(CountContentLines(host.resultsText), 3);
}

TEST_F(PipelineRun, AbortDuringTheOnlyScriptEndsTheStageAsAborted)
{
    host.Enable(ScriptKindSearch, "alpha");
    host.Enable(ScriptKindPostprocess, "mark");
    host.Enable(ScriptKindOutput, "html");
    host.input = "Apple";
    // With only one script, an abort during it ends the search as aborted, never finished.
    host.duringScript = [this](const ScriptCall& call) {
        if (call.id == "alpha")
            host.PressAbort();
    };
    pipeline.RunAllStages(true, -1);
    const std::string transcript = host.Transcript();
    const std::string searchPart = "steps 1\n"
                                   "step 0\n"
                                   "step 0 Apple (1)\n"
                                   "6|Aborting..\n"
                                   "6|   Aborted: Conducting search.\n"
                                   "6|   Aborted: Processing. [Ok]\n"
                                   "position Interrupted (* secs).\n";
    EXPECT_TRUE(EndsWith(transcript, searchPart));
    EXPECT_EQ(transcript.find("Finished: Conducting search."), std::string::npos);
    EXPECT_EQ(CalledIds(), (std::vector<std::string>{"alpha"}));
}

TEST_F(PipelineRun, AbortDuringTheLastScriptOfAChainFailsTheStage)
{
    UseFullSetUp();
    host.input = "Apple";
    host.duringScript = [this](const ScriptCall& call) {
        // The abort comes during mark, the post filter's only script, which succeeded; the phase
        // still ends aborted and no output is shown.
        if (call.id == "mark")
            host.PressAbort();
    };
    pipeline.RunAllStages(false, -1);
    EXPECT_NE(host.Transcript().find("6|Aborting..\n6|   Aborted: Performing post-filtering\n"), std::string::npos)
        << host.Transcript();
    EXPECT_EQ(CalledIds(), (std::vector<std::string>{"alpha", "beta", "mark"}));
    EXPECT_EQ(host.shownOutput, "");
}

TEST_F(PipelineRun, AnAbortThatStopsTheOnlyScriptReportsOnlyTheAbort)
{
    // The stopped script leaves nothing: the empty grid is the abort's doing.
    host.scripts["stopped"] = [this](const ScriptCall&, std::string&) {
        host.PressAbort();
        return true;
    };
    host.Enable(ScriptKindSearch, "stopped");
    host.Enable(ScriptKindOutput, "html");
    host.input = "Apple";
    pipeline.RunAllStages(false, -1);
    EXPECT_NE(host.Transcript().find("6|Aborting..\n6|   Aborted: Conducting search.\n6|   Aborted: Processing.\n"),
              std::string::npos)
        << host.Transcript();
    EXPECT_EQ(host.Transcript().find("No results returned"), std::string::npos);
}

TEST_F(PipelineRun, AbortBeforeTheFirstItemIsNoMissingSearchScript)
{
    host.Enable(ScriptKindSearch, "alpha");
    // Items and parsed text are set directly, skipping the parse, and abort is already set: the
    // stage fails without running a script or reporting that none is enabled.
    host.items = {{"Apple", "apple"}};
    host.parsedText = "label=Apple|||search=apple";
    host.abort = true;
    EXPECT_FALSE(pipeline.SearchStage(true, false, -1));
    EXPECT_EQ(host.Transcript().find("No search scripts enabled"), std::string::npos) << host.Transcript();
    EXPECT_NE(host.Transcript().find("6|   Aborted: Conducting search."), std::string::npos);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(PipelineRun, AbortDuringAParseWithoutScriptsStopsTheRun)
{
    // Abort pressed as the parse stage shows its page: no script checks the flag, and
    // the stage's end would clear it, so the stage itself must fail.
    UseFullSetUp();
    host.input = "Apple\nPear";
    host.whileMessagesRun = [this](TPipelinePage page) {
        if (page == TPipelinePage::ParsedInput)
            host.PressAbort();
    };
    pipeline.RunAllStages(false, -1);
    const std::string transcript = host.Transcript();
    EXPECT_EQ(transcript.find("Finished"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("6|Aborting..\n"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("6|   Aborted: Parsing input, 0 input items.\n6|   Aborted: Processing.\n"),
              std::string::npos)
        << transcript;
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(PipelineRun, AbortBeforeTheOutputScriptIsNoMissingOutputScript)
{
    // Abort pressed after the post filter, handled while the output stage lines up its
    // pages: the stage ends as aborted, on the page it had.
    UseFullSetUp();
    host.input = "Apple";
    host.whileMessagesRun = [this](TPipelinePage page) {
        if (page == TPipelinePage::Current)
            host.PressAbort();
    };
    pipeline.RunAllStages(false, -1);
    const std::string transcript = host.Transcript();
    EXPECT_EQ(transcript.find("No output format scripts"), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("page 8. Output Configuration"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("6|   Aborted: Generating output\n6|   Aborted: Processing.\n"), std::string::npos)
        << transcript;
    EXPECT_EQ(CalledIds(), (std::vector<std::string>{"alpha", "beta", "mark"}));
    EXPECT_EQ(host.shownOutput, "");
}

TEST_F(PipelineRun, AFailedScriptStopsTheSearch)
{
    host.Enable(ScriptKindSearch, "alpha");
    host.Enable(ScriptKindSearch, "fail");
    host.Enable(ScriptKindOutput, "html");
    host.input = "Apple\r\nPear";
    pipeline.RunAllStages(false, -1);
    // The failing script stops the search at the first item: Pear is never searched and only
    // alpha's two results for Apple remain.
    EXPECT_EQ(CalledIds(), (std::vector<std::string>{"alpha", "fail"}));
    EXPECT_NE(host.Transcript().find("6|Script execution error: fail failed.\r\nStopping..\n"
                                     "6|   Aborted: Conducting search.\n"),
              std::string::npos)
        << host.Transcript();
    EXPECT_EQ(CountContentLines(host.resultsText), 2);
}

TEST_F(PipelineRun, AFailedPostFilterLeavesTheSearchResultsInTheGrid)
{
    host.Enable(ScriptKindSearch, "alpha");
    host.Enable(ScriptKindPostprocess, "fail");
    host.input = "Apple";
    EXPECT_TRUE(pipeline.ParseInputStage(false, -1));
    // The post filter fails, yet alpha's two results stay in the grid and no empty-result error
    // follows.
    EXPECT_FALSE(pipeline.SearchStage(true, true, -1));
    EXPECT_EQ(CountContentLines(host.resultsText), 2);
    EXPECT_EQ(host.Transcript().find("No results returned"), std::string::npos) << host.Transcript();
}

TEST_F(PipelineRun, PreprocessScriptsRunAsAChainOnTheLimitedInput)
{
    host.scripts["split"] = [](const ScriptCall& call, std::string& output) {
        TResultLineWalk walk(call.input);
        std::string_view line;
        while (walk.Next(line))
            output += "label=" + std::string(line) + "|||search=" + std::string(line) + " terms\r\n";
        return true;
    };
    host.scripts["upper"] = [](const ScriptCall& call, std::string& output) {
        output = call.input + "label=Extra|||search=extra\r\n";
        return true;
    };
    host.Enable(ScriptKindPreprocess, "split");
    host.Enable(ScriptKindPreprocess, "upper");
    host.input = "# head\r\na\r\nb\r\nc";
    EXPECT_TRUE(pipeline.ParseInputStage(true, 2));
    ASSERT_EQ(host.calls.size(), 2u);
    // The first preprocess script gets the input cut to its first 2 content lines, the comment
    // gone and each line ended by CRLF; the second gets the first's output, and its added line
    // makes 3 items.
    EXPECT_EQ(host.calls[0].input, "a\r\nb\r\n");
    EXPECT_EQ(host.calls[1].input, "label=a|||search=a terms\r\nlabel=b|||search=b terms\r\n");
    EXPECT_EQ(host.items.size(), 3u);
}

TEST_F(PipelineRun, IncompleteParsedItemsFailTheParse)
{
    host.scripts["nolabel"] = [](const ScriptCall&, std::string& output) {
        output = "search=only terms\r\n";
        return true;
    };
    host.Enable(ScriptKindPreprocess, "nolabel");
    host.input = "x";
    EXPECT_FALSE(pipeline.ParseInputStage(false, -1));
    EXPECT_NE(host.Transcript().find(
                  "page 1. Text Input\nstatus Error: Parsed input has problems (missing label or search components).  "
                  "Aborting.\n"),
              std::string::npos)
        << host.Transcript();
}

TEST_F(PipelineRun, ItemValuesTravelAsTheirOwnArguments)
{
    // Labels with quotes, a trailing backslash or a percent-delimited name must come back
    // unchanged as separate arguments; options stay in their own field, the path's backslash
    // becomes a slash, and a search script gets no stage input.
    host.Enable(ScriptKindSearch, "alpha", true, "--max 5");
    host.pythonExe = "/opt/py\\bin/python3";
    const std::vector<std::string> labels = {"a\" --outfile \"evil.txt", "trailing\\", "%CONFIGDIR%"};
    for (const std::string& label : labels)
        host.items.push_back({label, label + " terms"});
    host.parsedText = "x";
    EXPECT_TRUE(pipeline.SearchStage(false, false, -1));
    ASSERT_EQ(host.calls.size(), labels.size());
    for (size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(labels[i]);
        EXPECT_EQ(host.calls[i].options, "--max 5");
        EXPECT_EQ(SplitCommandLine(host.calls[i].itemArguments),
                  (std::vector<std::string>{"--label", labels[i], "--search", labels[i] + " terms", "--pythonexe",
                                            "/opt/py/bin/python3"}));
        EXPECT_EQ(host.calls[i].input, "");
    }
}

// A NUL byte that a typed line holds is dropped, as the shipped preprocess script
// drops it, and that byte alone is lost.
TEST_F(PipelineRun, ParseWithoutScriptsDropsNulBytesAlone)
{
    host.Enable(ScriptKindSearch, "alpha");
    // The s suffix keeps the embedded NUL bytes in the string.
    host.input = "Apple\r\nNull\0Byte\r\n\0\0Plum\0"s;
    EXPECT_TRUE(pipeline.ParseInputStage(false, -1));
    EXPECT_EQ(host.parsedText,
              "label=Apple|||search=Apple\r\nlabel=NullByte|||search=NullByte\r\nlabel=Plum|||search=Plum\r\n");
    EXPECT_TRUE(pipeline.SearchStage(false, false, -1));
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(ItemValues(host.calls[1].itemArguments)["--label"], "NullByte");
}

// An item that no script can be given (a preprocess script let a NUL byte through) is
// named with its line and a visible form of its text; the other items are searched.
TEST_F(PipelineRun, AnItemNoScriptCanBeGivenIsNamedAndTheOthersRun)
{
    // NUL bytes reach the second item; the transcript gets one style 6 line naming it with a
    // visible symbol for the NUL, steps 2 and 3 are skipped and the run still finishes.
    host.scripts["keepnul"] = [](const ScriptCall&, std::string& output) {
        output = "label=Apple|||search=apple\r\n# note\r\nlabel=Null\0Byte|||search=null\0byte\r\n"
                 "label=Plum|||search=plum\r\n"s;
        return true;
    };
    host.Enable(ScriptKindPreprocess, "keepnul");
    host.Enable(ScriptKindSearch, "alpha");
    host.Enable(ScriptKindSearch, "beta");
    host.Enable(ScriptKindOutput, "html");
    host.input = "Apple\r\nNull Byte\r\nPlum";
    pipeline.RunAllStages(true, -1);
    const std::string transcript = host.Transcript();
    EXPECT_NE(transcript.find("steps 6\nstep 0\nstep 0 Apple (1)\nstep 1 Apple (2)\n"
                              "6|Parsed input line 2, 'Null\xE2\x90\x80" "Byte' (search terms "
                              "'null\xE2\x90\x80" "byte'), was not searched: it holds a NUL byte, which no script "
                              "argument can carry.\n"
                              "step 4 Plum (1)\nstep 5 Plum (2)\nstep 6\n"),
              std::string::npos)
        << transcript;
    EXPECT_EQ(transcript.find("Stopping"), std::string::npos) << transcript;
    EXPECT_TRUE(EndsWith(transcript, "0|   Finished: Processing. [Ok]\nposition Done (* secs).\n"));
    std::vector<std::string> searched;
    for (const ScriptCall& call : host.calls)
        if (call.kind == ScriptKindSearch)
            searched.push_back(ItemValues(call.itemArguments)["--label"]);
    EXPECT_EQ(searched, (std::vector<std::string>{"Apple", "Apple", "Plum", "Plum"}));
}

TEST_F(PipelineRun, DuplicateResultsAreDroppedAcrossScriptsAndItems)
{
    host.Enable(ScriptKindSearch, "alpha");
    host.Enable(ScriptKindSearch, "beta");
    // alpha is enabled twice and both items return the same addresses, so only the first alpha run
    // and beta's own result add lines; beta's case-differing shared address is dropped only while
    // same-URL duplicates are on.
    host.Enable(ScriptKindSearch, "alpha");
    host.items = {{"Apple", "apple"}, {"Apple", "apple again"}};
    host.parsedText = "x";

    host.sameUrlIsDuplicate = true;
    ASSERT_TRUE(pipeline.SearchStage(false, false, -1));
    EXPECT_EQ(host.resultsText,
              "# results from alpha\r\n"
              "label=Apple|||url=http://alpha.example/Apple|||linktitle=Apple on alpha|||score=50\r\n"
              "label=Apple|||url=http://shared.example/Apple|||linktitle=Shared by alpha\r\n"
              "label=Apple|||url=http://beta.example/Apple|||linktitle=Apple on beta|||score=50\r\n");

    host.sameUrlIsDuplicate = false;
    ASSERT_TRUE(pipeline.SearchStage(false, false, -1));
    EXPECT_EQ(host.resultsText,
              "# results from alpha\r\n"
              "label=Apple|||url=http://alpha.example/Apple|||linktitle=Apple on alpha|||score=50\r\n"
              "label=Apple|||url=http://shared.example/Apple|||linktitle=Shared by alpha\r\n"
              "label=Apple|||url=http://beta.example/Apple|||linktitle=Apple on beta|||score=50\r\n"
              "label=Apple|||url=HTTP://SHARED.EXAMPLE/Apple|||linktitle=Shared by beta\r\n");
}

TEST_F(PipelineRun, ScriptTextsReadAlikeWhateverTheirLineEnds)
{
    // LF-only lines, blank lines of blanks and tabs, and padding around a line.
    host.scripts["ragged"] = [](const ScriptCall& call, std::string& output) {
        const std::string label = ItemValues(call.itemArguments)["--label"];
        // Results on u1 twice, blank and padded lines and mixed line ends: the grid gets two
        // CRLF-ended lines, the repeat dropped and the padding trimmed.
        output = "label=" + label + "|||url=u1\n \t \r\n\r\n  label=" + label + "|||url=u2  \r\nlabel=" + label +
                 "|||url=u1\n";
        return true;
    };
    host.Enable(ScriptKindSearch, "ragged");
    host.items = {{"A", "a"}};
    host.parsedText = "x";
    ASSERT_TRUE(pipeline.SearchStage(false, false, -1));
    EXPECT_EQ(host.resultsText, "label=A|||url=u1\r\nlabel=A|||url=u2\r\n");

    // The parse trims typed lines alike and skips the # comment and the empty line.
    host.input = "  one \n\n# note\n\t two\r\n";
    ASSERT_TRUE(pipeline.ParseInputStage(false, -1));
    EXPECT_EQ(host.parsedText, "label=one|||search=one\r\nlabel=two|||search=two\r\n");
}

TEST_F(PipelineRun, OutputStageSwitchesPagesByTheOption)
{
    host.resultsText = "label=A|||url=u";
    host.Enable(ScriptKindOutput, "html");
    // Option 2 matches neither named switch, so only the current page is shown.
    const std::pair<int, std::string> cases[] = {
        {AfterOutputShowPreview, "output tab Output Web Preview\npage 9. Output Preview\npage (current) +messages\n"},
        {AfterOutputShowResultGrid, "page 7. Result Grid\npage (current) +messages\n"},
        {2, "page (current) +messages\n"},
    };
    for (const auto& [option, pages] : cases) {
        SCOPED_TRACE(option);
        host.transcript.clear();
        host.afterOutput = option;
        EXPECT_TRUE(pipeline.OutputStage(false));
        // Compares only the transcript's start, the page lines before the output phase begins.
        EXPECT_EQ(host.Transcript().substr(0, pages.size()), pages);
    }
}

TEST_F(PipelineRun, AnUnusableInterpreterStopsBeforeAnyPhase)
{
    UseFullSetUp();
    host.input = "Apple";
    host.pythonReady = false;
    pipeline.RunAllStages(true, -1);
    EXPECT_FALSE(pipeline.ParseInputStage(true, -1));
    EXPECT_FALSE(pipeline.OutputStage(true));
    // Each of the three calls stops right after logging its run start, before any phase.
    EXPECT_EQ(host.Transcript(), "run start\nrun start\nrun start\n");
}

TEST(OutputFormat, ComesFromTheFirstLine)
{
    struct Case {
        std::string output;
        std::string format;
        std::string rest;
    };
    // The marker counts only on the first line, after <!-- or //, with spaces allowed around it; a
    // closing --> is stripped only in the <!-- form, so // keeps it in the format. The marker line
    // goes and the rest is trimmed; without a marker the format is UNKNOWN and line ends become
    // CRLF.
    const Case cases[] = {
        {"<!--OUTPUTFORMAT=HTML-->\r\n<p>x</p>", "HTML", "<p>x</p>"},
        {"<!-- OUTPUTFORMAT=HTML -->\n<p>x</p>", "HTML", "<p>x</p>"},
        {"<!--OUTPUTFORMAT=BBCODE\n[b]x[/b]", "BBCODE", "[b]x[/b]"},
        {"//OUTPUTFORMAT=BBCODE-->\nx", "BBCODE-->", "x"},
        {"// OUTPUTFORMAT=TEXT \n x \n", "TEXT", "x"},
        {"// hello\nx", "UNKNOWN", "// hello\r\nx"},
        {"<!--OUTPUTFORMAT=HTML-->", "HTML", ""},
        {"x", "UNKNOWN", "x"},
        {"<p>OUTPUTFORMAT=HTML</p>", "UNKNOWN", "<p>OUTPUTFORMAT=HTML</p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::string output = c.output;
        EXPECT_EQ(ExtractOutputFormat(output), c.format);
        EXPECT_EQ(output, c.rest);
    }
}

} // namespace
