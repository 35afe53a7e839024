/*
 * Builds the program's windows: the main window first, because both dialogs are created as its
 * children, then the dialogs are handed to it and fonts applied.
 */
#include "AppWindows.h"

#include "Kvutils_formfont.h"
#include "MainFormUnit.h"
#include "OptionsFormUnit.h"
#include "ProgressFormUnit.h"

TAppWindows::TAppWindows()
    : m_mainForm(std::make_unique<TMainForm>())
{
    MainForm = m_mainForm.get();
    OptionsForm = new TOptionsForm(MainForm);
    ProgressForm = new TProgressForm(MainForm);
    MainForm->AttachDialogs(OptionsForm, ProgressForm);
    ApplyStandardFormFont(MainForm);
    ApplyStandardFormFont(OptionsForm);
}

TAppWindows::~TAppWindows() = default;
