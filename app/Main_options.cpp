#include "Main_options.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "AdvMemo.h"
#include "MainFormUnit.h"
#include "OptionsFormUnit.h"
#include "QzOptionsTreeUnit.h"
#include "ReviewGrids.h"

void ApplyOutputWordWrap(QPlainTextEdit* pane, bool wrap)
{
    if (pane != nullptr)
        pane->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMainForm::ApplyOptions()
{
    if (OptionsForm == nullptr)
        return;
    // The Python path default and the embedded interpreter's restart come first.
    ApplyPythonOptions();

    const auto show = [](QTreeWidget* grid, int column, const QCheckBox* option) {
        grid->setColumnHidden(column, !option->isChecked());
    };
    show(NextGrid_ParsedInput, ParsedColumnIndex, OptionsForm->CheckBox_ShowColumnParsed_Index);
    show(NextGrid_ParsedInput, ParsedColumnOther, OptionsForm->CheckBox_ShowColumnParsed_Other);
    show(NextGrid_Results, ResultColumnIndex, OptionsForm->CheckBox_ShowColumn_Index);
    show(NextGrid_Results, ResultColumnScore, OptionsForm->CheckBox_ShowColumn_Score);
    show(NextGrid_Results, ResultColumnExcerpt, OptionsForm->CheckBox_ShowColumn_Excerpt);
    show(NextGrid_Results, ResultColumnOther, OptionsForm->CheckBox_ShowColumn_OtherFields);

    const bool showHelp = OptionsForm->CheckBoxShowMainTabHelpPanels->isChecked();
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

void TMainForm::RevertOptions()
{
    ApplyOptions();
}
