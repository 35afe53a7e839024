/*
 * Copies the options dialog's current settings onto the main window. ApplyOptions runs when the
 * options dialog asks for it, and it returns at once while no options dialog is attached. After
 * that it restarts the Python side and sets the grids' columns through ApplyColumnVisibility. It
 * then shows or hides the help panels, refreshes the buttons and both option trees, and sets word
 * wrap on the two output panes. ApplyOutputWordWrap takes no form and skips a null pane.
 */
#include "Main_options.h"

#include <QCheckBox>
#include <QLabel>
#include <QTreeWidget>

#include "AdvMemo.h"
#include "MainFormUnit.h"
#include "OptionsFormUnit.h"
#include "QzOptionsTreeUnit.h"
#include "ReviewGrids.h"

void ApplyOutputWordWrap(TLongLineTextEdit* pane, bool wrap)
{
    if (pane != nullptr)
        pane->SetWordWrap(wrap);
}

void TMainForm::ApplyOptions()
{
    // ApplyColumnVisibility and the help-panel loop read OptionsForm without a check of their own,
    // so this early return is what guards them.
    if (OptionsForm == nullptr)
        return;
    // The Python path default and the embedded interpreter's restart come first.
    ApplyPythonOptions();

    ApplyColumnVisibility();

    const bool showHelp = OptionsForm->CheckBoxShowMainTabHelpPanels->isChecked();
    // Every panel follows the one show-help option, and a null panel is skipped rather than
    // touched.
    for (QLabel* panel : {PanelHelp_Input, PanelHelp_Preprocess, PanelHelp_Parsed, PanelHelp_Search,
                          PanelHelp_ScoreOveride, PanelHelp_PostProcess, PanelHelp_ResultGrid,
                          PanelHelp_OutputConfig, PanelHelp_OutputPreview}) {
        if (panel != nullptr)
            panel->setVisible(showHelp);
    }

    UpdateButtons();

    if (QzOptionsTree_Connector != nullptr)
        QzOptionsTree_Connector->UpdateTreeToMatchActivePage();
    if (OptionsForm->QzOptionsTree_Connector != nullptr)
        OptionsForm->QzOptionsTree_Connector->UpdateTreeToMatchActivePage();

    ApplyOutputWordWrap(AdvMemoOutputPlaintext, OptionsForm->CheckBoxWordwrapOutputSource->isChecked());
    ApplyOutputWordWrap(AdvMemo_OutputHtmlSource, OptionsForm->CheckBoxWordwrapOutputHtml->isChecked());
}

void TMainForm::ApplyColumnVisibility()
{
    // Each column follows one check box: two on the parsed-input grid and four on the result grid.
    const auto shown = [](const QCheckBox* option) { return option->isChecked(); };
    SetGridColumnShown(NextGrid_ParsedInput, ParsedColumnIndex, shown(OptionsForm->CheckBox_ShowColumnParsed_Index));
    SetGridColumnShown(NextGrid_ParsedInput, ParsedColumnOther, shown(OptionsForm->CheckBox_ShowColumnParsed_Other));
    SetGridColumnShown(NextGrid_Results, ResultColumnIndex, shown(OptionsForm->CheckBox_ShowColumn_Index));
    SetGridColumnShown(NextGrid_Results, ResultColumnScore, shown(OptionsForm->CheckBox_ShowColumn_Score));
    SetGridColumnShown(NextGrid_Results, ResultColumnExcerpt, shown(OptionsForm->CheckBox_ShowColumn_Excerpt));
    SetGridColumnShown(NextGrid_Results, ResultColumnOther, shown(OptionsForm->CheckBox_ShowColumn_OtherFields));
}
