#include "AppWindows.h"

#include "Kvutils_formfont.h"
#include "MainFormUnit.h"
#include "OptionsFormUnit.h"
#include "ProgressFormUnit.h"
#include "ScriptFormUnit.h"

TAppWindows::TAppWindows()
    : m_mainForm(std::make_unique<TMainForm>())
{
    MainForm = m_mainForm.get();
    OptionsForm = new TOptionsForm(MainForm);
    ScriptForm = new TScriptForm(MainForm);
    ProgressForm = new TProgressForm(MainForm);
    MainForm->AttachDialogs(OptionsForm, ScriptForm, ProgressForm);
    ApplyStandardFormFont(MainForm);
    ApplyStandardFormFont(OptionsForm);
}

TAppWindows::~TAppWindows() = default;
