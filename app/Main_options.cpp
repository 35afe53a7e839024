#include "Main_options.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

#include "AdvMemo.h"
#include "MainFormUnit.h"
#include "OptionsFormUnit.h"
#include "QzOptionsTreeUnit.h"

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

    // The parsed-input and result grids get their columns with the result review;
    // until then there is no column to show or hide.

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
