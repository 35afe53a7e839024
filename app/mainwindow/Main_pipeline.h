/*
 * Adapts the main form to the pipeline's host interface. TMainPipelineHost overrides every
 * TPipelineHost hook and keeps nothing but a reference to a TMainForm, so any state the pipeline
 * reads or changes through it lives in that form. The hooks cover Python readiness, the input
 * text, script entries and their runs, the parsed-input and result grids, output and pages, and
 * the progress dialog's phases, steps, errors and abort flag.
 */
#pragma once

// The main window as the host of the script pipeline: its input editor, script lists,
// grids, output views, pages and progress dialog.

#include "ScriptPipeline.h"

class QWidget;
class TMainForm;

class TMainPipelineHost : public TPipelineHost
{
public:
    // The form is held by reference, not owned, so it must outlive this host.
    explicit TMainPipelineHost(TMainForm& form) : m_form(form) {}

    bool EnsurePythonReady() override;
    std::string PythonExePath() override;
    bool SameUrlIsDuplicate() override;
    int AfterOutputSwitch() override;
    std::string InputText() override;
    int InputLineCount() override;
    void FocusInput() override;
    std::vector<ScriptEntryRow> ScriptEntries(int kind) override;
    // Returns success as a bool and hands the script's result back through output.
    bool RunScriptEntry(int kind, const std::string& input, std::string& output, const std::string& id,
                        const std::string& label, const std::string& options,
                        const std::string& itemArguments) override;
    void ClearResults() override;
    bool FillParsedInputGrid(const std::string& parsedText) override;
    std::string ParsedInputText() override;
    std::vector<TParsedItem> ParsedItems() override;
    void FillResultGrid(std::string results) override;
    int ResultGridRowCount() override;
    int ScoreThreshold() override;
    std::string FilterResultsForOutput(int minimumScore) override;
    // Reports success through the bool reference instead of a return value.
    void ShowOutput(const std::string& output, const std::string& format, bool& success) override;
    void ShowPage(TPipelinePage page, bool processMessages) override;
    void ShowOutputPreviewTab() override;
    void SetStatus(const std::string& text) override;
    void MarkRunStart() override;
    void BeginPhase(const std::string& phaseName, bool standalone, const std::string& header) override;
    void EndPhase(bool succeeded, const std::string& phaseName, bool standalone) override;
    void ShowElapsed(bool succeeded) override;
    void ProgressError(const std::string& text) override;
    void ProgressAddLine(const std::string& text, int style) override;
    void ProgressSetSteps(int steps) override;
    void ProgressSetPosition(int step, const std::string& text) override;
    bool AbortRequested() override;
    void ClearAbort() override;

private:
    // Private and const: a lookup from a TPipelinePage to a widget that leaves the form unchanged.
    QWidget* PageWidget(TPipelinePage page) const;

    TMainForm& m_form;
};
