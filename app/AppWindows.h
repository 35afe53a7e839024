#pragma once

// The program's four windows, created once in their fixed order: the main window,
// the options dialog, the script-entry dialog and the progress dialog. The dialogs
// belong to the main window and live as long as it does.

#include <memory>

class TMainForm;
class TOptionsForm;
class TProgressForm;
class TScriptForm;

class TAppWindows
{
public:
    TAppWindows();
    ~TAppWindows();
    TAppWindows(const TAppWindows&) = delete;
    TAppWindows& operator=(const TAppWindows&) = delete;

    TMainForm* MainForm = nullptr;
    TOptionsForm* OptionsForm = nullptr;
    TScriptForm* ScriptForm = nullptr;
    TProgressForm* ProgressForm = nullptr;

private:
    std::unique_ptr<TMainForm> m_mainForm;
};
