/*
 * Copies the option checkbox states from OptionsForm onto the main window, with Python options
 * applied first and then column visibility, help labels, buttons, option trees and output-pane
 * wrapping. ApplyColumnVisibility reads OptionsForm without a check of its own, so it relies on
 * the null guard in ApplyOptions.
 */
#include "Main_options.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "AdvMemo.h"
#include "MainFormUnit.h"
#include "OptionsFormUnit.h"
#include "QzOptionsTreeUnit.h"

void ApplyOutputWordWrap(QPlainTextEdit* pane, bool wrap)
{
    // A null pane is skipped without effect.
    if (pane != nullptr)
        pane->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMainForm::ApplyOptions()
{
    // Without the options form there are no checkboxes to read, so nothing at all is applied.
    if (OptionsForm == nullptr)
        return;
    // The Python path default and the embedded interpreter's restart come first.
    ApplyPythonOptions();

    ApplyColumnVisibility();

    const bool showHelp = OptionsForm->CheckBoxShowMainTabHelpPanels->isChecked();
    // Every help label follows the one checkbox, and labels that are null are passed over.
    for (QLabel* panel : {PanelHelp_Input, PanelHelp_Preprocess, PanelHelp_Parsed, PanelHelp_Search,
                          PanelHelp_ScoreOveride, PanelHelp_PostProcess, PanelHelp_ResultGrid,
                          PanelHelp_OutputConfig, PanelHelp_OutputPreview}) {
        if (panel != nullptr)
            panel->setVisible(showHelp);
    }

    UpdateButtons();

    // Both the main window's tree and the options form's own tree are brought back in step with
    // the active page.
    if (QzOptionsTree_Connector != nullptr)
        QzOptionsTree_Connector->UpdateTreeToMatchActivePage();
    if (OptionsForm->QzOptionsTree_Connector != nullptr)
        OptionsForm->QzOptionsTree_Connector->UpdateTreeToMatchActivePage();

    ApplyOutputWordWrap(AdvMemoOutputPlaintext, OptionsForm->CheckBoxWordwrapOutputSource->isChecked());
    ApplyOutputWordWrap(AdvMemo_OutputHtmlSource, OptionsForm->CheckBoxWordwrapOutputHtml->isChecked());
}

void TMainForm::ApplyColumnVisibility()
{
    // Each index is the fixed position of the column tied to that checkbox, so moving a grid
    // column means changing its number here.
    const auto shown = [](const QCheckBox* option) { return option->isChecked(); };
    SetGridColumnShown(NextGrid_ParsedInput, 0, shown(OptionsForm->CheckBox_ShowColumnParsed_Index));
    SetGridColumnShown(NextGrid_ParsedInput, 3, shown(OptionsForm->CheckBox_ShowColumnParsed_Other));
    SetGridColumnShown(NextGrid_Results, 0, shown(OptionsForm->CheckBox_ShowColumn_Index));
    SetGridColumnShown(NextGrid_Results, 4, shown(OptionsForm->CheckBox_ShowColumn_Score));
    SetGridColumnShown(NextGrid_Results, 6, shown(OptionsForm->CheckBox_ShowColumn_Excerpt));
    SetGridColumnShown(NextGrid_Results, 7, shown(OptionsForm->CheckBox_ShowColumn_OtherFields));
}
