// The pipeline's buttons and the main window's side of a run.

#include "Main_pipeline.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTextDocument>
#include <QTreeWidget>

#include "AdvMemo.h"
#include "Main_scripting.h"
#include "MainFormUnit.h"
#include "OptionsFormUnit.h"
#include "ProgressFormUnit.h"

namespace {

// Converts the pipeline's std::string text into the QString the window's widgets and methods take.
QString FromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// The Test button's item limit.
constexpr int TestRunItems = 2;

} // namespace

// ---- The window as host of the pipeline ----

bool TMainPipelineHost::EnsurePythonReady()
{
    // Each host method forwards to the form, turning strings between std::string and QString, so
    // the pipeline never touches Qt types itself.
    return m_form.EnsurePythonReady();
}

std::string TMainPipelineHost::PythonExePath()
{
    return m_form.PythonExePath().toStdString();
}

bool TMainPipelineHost::SameUrlIsDuplicate()
{
    // The option is checked by default.
    return m_form.OptionsForm == nullptr || m_form.OptionsForm->CheckBoxDontCompareDuplicateLabels->isChecked();
}

int TMainPipelineHost::AfterOutputSwitch()
{
    // Without the options dialog, AfterOutputShowPreview stands in for the combo box's index.
    return m_form.OptionsForm ? m_form.OptionsForm->ComboBox_AfterOutput->currentIndex() : int(AfterOutputShowPreview);
}

std::string TMainPipelineHost::InputText()
{
    return m_form.AdvMemoInput->LinesText().toStdString();
}

int TMainPipelineHost::InputLineCount()
{
    // Counts text blocks, that is lines. An empty pane still holds one block, so the count is at
    // least 1.
    return m_form.AdvMemoInput->document()->blockCount();
}

void TMainPipelineHost::FocusInput()
{
    // Focus goes to the pane only when it is shown, so a run from another page does not move focus
    // into a hidden widget.
    if (m_form.AdvMemoInput->isVisible())
        m_form.AdvMemoInput->setFocus();
}

std::vector<ScriptEntryRow> TMainPipelineHost::ScriptEntries(int kind)
{
    // A kind that has no grid gives an empty list instead of a null dereference.
    QTreeWidget* grid = m_form.ScriptGridForKind(kind);
    return grid ? ScriptGridRows(grid) : std::vector<ScriptEntryRow>();
}

bool TMainPipelineHost::RunScriptEntry(int kind, const std::string& input, std::string& output,
                                       const std::string& id, const std::string& label, const std::string& options,
                                       const std::string& itemArguments)
{
    return m_form.Scripting->Runner().RunScriptEntry(kind, input, output, id, label, options, itemArguments);
}

void TMainPipelineHost::ClearResults()
{
    m_form.ClearResults();
}

bool TMainPipelineHost::FillParsedInputGrid(const std::string& parsedText)
{
    return m_form.FillParsedInputGrid(FromStd(parsedText));
}

std::string TMainPipelineHost::ParsedInputText()
{
    return m_form.ParsedInputText.toStdString();
}

std::vector<TParsedItem> TMainPipelineHost::ParsedItems()
{
    // Columns 1 and 2 of the parsed-input grid: label and search terms.
    std::vector<TParsedItem> items;
    QTreeWidget* grid = m_form.NextGrid_ParsedInput;
    // One item per top-level row, so an empty grid gives an empty vector. Column 0 is not read.
    for (int row = 0; row < grid->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = grid->topLevelItem(row);
        items.push_back({item->text(1).toStdString(), item->text(2).toStdString()});
    }
    return items;
}

// The results are taken by value and moved on, so the pipeline can hand over a large string
// without another copy.
void TMainPipelineHost::FillResultGrid(std::string results)
{
    m_form.FillResultGridUtf8(std::move(results));
}

int TMainPipelineHost::ResultGridRowCount()
{
    return m_form.NextGrid_Results->topLevelItemCount();
}

int TMainPipelineHost::ScoreThreshold()
{
    return m_form.ScoreThreshold();
}

std::string TMainPipelineHost::FilterResultsForOutput(int minimumScore)
{
    return m_form.FilterResultsForOutputUtf8(minimumScore);
}

void TMainPipelineHost::ShowOutput(const std::string& output, const std::string& format, bool& success)
{
    m_form.ShowOutputUtf8(output, format, success);
}

// Maps each pipeline page to its tab. Current gives null, which ShowMainPage takes as staying on
// the page already shown.
QWidget* TMainPipelineHost::PageWidget(TPipelinePage page) const
{
    switch (page) {
    case TPipelinePage::TextInput: return m_form.TabSheetInput;
    case TPipelinePage::ParsedInput: return m_form.TabSheetParsedInput;
    case TPipelinePage::SearchConfig: return m_form.TabSheetSearchConfig;
    case TPipelinePage::ResultGrid: return m_form.TabSheetResultGrid;
    case TPipelinePage::OutputConfig: return m_form.TabSheetOutputFormat;
    case TPipelinePage::OutputPreview: return m_form.TabSheetOutputView;
    case TPipelinePage::Current: break;
    }
    return nullptr;
}

void TMainPipelineHost::ShowPage(TPipelinePage page, bool processMessages)
{
    m_form.ShowMainPage(PageWidget(page), processMessages);
}

void TMainPipelineHost::ShowOutputPreviewTab()
{
    m_form.ShowOutputPage(m_form.TabSheet_OutputWebBrowser);
}

void TMainPipelineHost::SetStatus(const std::string& text)
{
    m_form.SetStatus(FromStd(text));
}

void TMainPipelineHost::MarkRunStart()
{
    m_form.MarkRunStart();
}

void TMainPipelineHost::BeginPhase(const std::string& phaseName, bool standalone, const std::string& header)
{
    m_form.BeginPhase(FromStd(phaseName), standalone, FromStd(header));
}

void TMainPipelineHost::EndPhase(bool succeeded, const std::string& phaseName, bool standalone)
{
    m_form.EndPhase(succeeded, FromStd(phaseName), standalone);
}

void TMainPipelineHost::ShowElapsed(bool succeeded)
{
    m_form.ShowElapsed(succeeded);
}

void TMainPipelineHost::ProgressError(const std::string& text)
{
    // The dialog's error line asks the window for the abort; without it, the flag is
    // set here.
    if (m_form.ProgressForm)
        m_form.ProgressForm->ProgressError(FromStd(text));
    else
        m_form.RequestAbort();
}

void TMainPipelineHost::ProgressAddLine(const std::string& text, int style)
{
    // The progress calls here go to ProgressForm with no null check, unlike ProgressError above.
    m_form.ProgressForm->ProgressAddLine(FromStd(text), style);
}

void TMainPipelineHost::ProgressSetSteps(int steps)
{
    m_form.ProgressForm->ProgressSetSteps(steps);
}

void TMainPipelineHost::ProgressSetPosition(int step, const std::string& text)
{
    m_form.ProgressForm->ProgressSetPosition(step, FromStd(text));
}

// The pipeline polls AbortFlag, which RequestAbort sets, either from the progress dialog or from
// ProgressError when there is no dialog.
bool TMainPipelineHost::AbortRequested()
{
    return m_form.AbortFlag;
}

void TMainPipelineHost::ClearAbort()
{
    m_form.ClearAbort();
}

// ---- The stages and their buttons ----

void TMainForm::SetUpPipeline()
{
    // The pipeline is built on the host, so the host is created first. Both stay alive as members
    // of the form.
    PipelineHost = std::make_unique<TMainPipelineHost>(*this);
    Pipeline = std::make_unique<TScriptPipeline>(*PipelineHost);
    connect(ButtonDoAll, &QPushButton::clicked, this, &TMainForm::ButtonDoAllClick);
    connect(ButtonTestOutput, &QPushButton::clicked, this, &TMainForm::ButtonTestOutputClick);
    connect(ButtonParseInput, &QPushButton::clicked, this, &TMainForm::ButtonParseInputClick);
    connect(ButtonGenerateOutput, &QPushButton::clicked, this, &TMainForm::ButtonGenerateOutputClick);
}

void TMainForm::RunAllStages(bool standalone, int limit)
{
    Pipeline->RunAllStages(standalone, limit);
}

bool TMainForm::ParseInputStage(bool standalone, int limit)
{
    return Pipeline->ParseInputStage(standalone, limit);
}

bool TMainForm::SearchStage(bool postFilter, bool standalone, int limit)
{
    return Pipeline->SearchStage(postFilter, standalone, limit);
}

bool TMainForm::OutputStage(bool standalone)
{
    return Pipeline->OutputStage(standalone);
}

void TMainForm::RunFromButton(const std::function<void()>& action)
{
    // The progress dialog holds the other windows while a phase runs, so a second
    // run cannot start from the buttons; this guards against a click queued before.
    if (RunInProgress())
        return;
    // m_runDepth is raised only while the action runs, and it is back down before any pending
    // close is handled.
    ++m_runDepth;
    action();
    --m_runDepth;
    // A close flagged during the run is carried out only here, after the action has returned, so
    // the window never closes while a stage is still running.
    if (m_closeAfterRun)
        CloseAfterRun();
}

void TMainForm::CloseAfterRun()
{
    // The flag is cleared first, so each request leads to a single close.
    m_closeAfterRun = false;
    CloseProgress();
    // While the session is ending, the session-end handling runs instead of a plain close.
    if (SessionEndingFlag)
        HandleSessionEnding();
    else
        close();
}

void TMainForm::ButtonDoAllClick()
{
    // A limit of -1 means no item limit. The Test button passes TestRunItems, which is 2, instead.
    RunFromButton([this] { RunAllStages(true, -1); });
}

void TMainForm::ButtonTestOutputClick()
{
    RunFromButton([this] { RunAllStages(true, TestRunItems); });
}

void TMainForm::ButtonParseInputClick()
{
    RunFromButton([this] { ParseInputStage(true, -1); });
}

void TMainForm::ButtonGenerateOutputClick()
{
    RunFromButton([this] { OutputStage(true); });
}
