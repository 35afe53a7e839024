#pragma once

// The program's windows, created once in their fixed order: the main window, the
// options dialog and the progress dialog. The script-entry dialog is made by the main
// window when it is first opened (TMainForm::ScriptEntryForm). The dialogs belong to
// the main window and live as long as it does.

#include <memory>

class TMainForm;
class TOptionsForm;
class TProgressForm;

class TAppWindows
{
public:
    TAppWindows();
    ~TAppWindows();
    TAppWindows(const TAppWindows&) = delete;
    TAppWindows& operator=(const TAppWindows&) = delete;

    TMainForm* MainForm = nullptr;
    TOptionsForm* OptionsForm = nullptr;
    TProgressForm* ProgressForm = nullptr;

private:
    std::unique_ptr<TMainForm> m_mainForm;
};
