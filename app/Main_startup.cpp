// Start-up and shutdown of the main window: folders, operations log, tool catalogue,
// the close sequence and the requests that end the program.

#include "MainFormUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMessageBox>
#include <QThread>

#include "CloseRequest.h"
#include "KvConfigDir.h"
#include "Kvutils_win_mini.h"
#include "OneInstance.h"
#include "OperationsLogView.h"
#include "OptionsFormUnit.h"
#include "SessionEndSignals.h"

namespace {

const char* const DefaultConfigSubFolder = "Corvandel/Morvanta";
constexpr int32_t OperationsLogMaxBytes = 2000000;
constexpr int32_t OperationsLogTrimMode = 3;

QString FromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

void TMainForm::InitRunState()
{
    PortableFlag = false;
    SessionEndingFlag = false;
    StartedFlag = false;
    ResultsStale = false;
    ResultLabelWidth = 0;
    ParsedLabelWidth = 0;
    SelectedScriptRow = -1;
    DisabledWindows.reset();
    AbortFlag = false;
}

void TMainForm::AttachOneInstance(TOneInstance* oneInstance)
{
    connect(oneInstance, &TOneInstance::OnInstanceStarted, this, [this, oneInstance](const QStringList& parameters) {
        if (oneInstance->ShowOnNewInstance) {
            if (isMinimized())
                showNormal();
            raise();
            activateWindow();
        }
        OneInstanceInstanceStarted(parameters);
    });
    connect(oneInstance, &TOneInstance::OnCloseRequest, this, &TMainForm::HandleCloseRequest);
}

void TMainForm::AttachSessionEnd(TSessionEndSignals* sessionEnd)
{
    connect(sessionEnd, &TSessionEndSignals::SessionEnding, this, &TMainForm::HandleSessionEnding);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { HandleSessionEnding(); });
}

void TMainForm::StartUp()
{
    if (StartedFlag)
        return;
    m_startingUp = true;
    RunStartUpSteps();
    m_startingUp = false;
}

void TMainForm::RunStartUpSteps()
{
    SetUpDirectories();
    CreateOperationsLog();
    StartedFlag = true;
    // The log's error message may have waited for the user while the window closed.
    if (m_closedDuringStartUp)
        return;
    SetProjectFile(QString());
    SetModified(false);
    UpdateTitle();
    UpdateModifiedPanel();
    // Settings are not kept between runs yet: the options keep their defaults and
    // are applied as loading them would apply them.
    ApplyOptions();
    ScheduleStartUpUpdateCheck();
    ScanToolFiles();
    SetModified(false);
}

void TMainForm::SetUpDirectories()
{
    ProductNameStd = "Morvanta";
    ProductName = QStringLiteral("Morvanta");
    SetCurrentDirToProgramFolder("");
    ProgramFolder = FromStd(::ProgramFolder());

    std::string configFolder;
    bool portable = false;
    KV_GetConfigDirectory("", configFolder, true, ProductNameStd, DefaultConfigSubFolder, portable);
    ConfigFolder = FromStd(configFolder);
    PortableFlag = portable;

    CopySettingsFileToConfigDir("", ProductNameStd + ".ini", configFolder, true);

    EnsureFolderFromTemplate("ProjectData", configFolder, ProgramFolder.toStdString());
    ProjectDataFolder = ConfigFolder + QStringLiteral("ProjectData");
    EnsureFolderFromTemplate("Backups", configFolder, "");
    BackupFolder = ConfigFolder + QStringLiteral("Backups");
    EnsureFolderFromTemplate("Temp", configFolder, "");
    TempFolder = ConfigFolder + QStringLiteral("Temp");
    EnsureFolderFromTemplate("Cache", TempFolder.toStdString(), "");
    CacheFolder = TempFolder + QStringLiteral("/Cache");

    ToolsFolder = ProgramFolder + QStringLiteral("Tools");
    ScriptsFolder = ToolsFolder + QStringLiteral("/scripts");

    if (OptionsForm != nullptr)
        OptionsForm->SetCacheFolder(CacheFolder);
    WriteRedirectFileUnlessPortable();
}

void TMainForm::CreateOperationsLog()
{
    if (OptionsForm != nullptr) {
        OperationsLog.EchoRichEdit = OptionsForm->RichEditLog;
        OptionsForm->SetOperationsLog(&OperationsLog);
    }
    OperationsLog.SetMaxBytes(OperationsLogMaxBytes);
    OperationsLog.SetTrimMode(OperationsLogTrimMode);
    const QString path = ConfigFolder + QStringLiteral("OperationsLog.txt");
    if (!OperationsLog.Open(path.toStdString(), true))
        QMessageBox::information(this, ProductName, QStringLiteral("ATTN: ERROR CREATING LOG FILE ") + path);
    OperationsLog.WriteStartBanner(ProductNameStd + " v." + ProgramVersion);
}

void TMainForm::LogMessage(const QString& text)
{
    OperationsLog.WriteLine(text.toStdString(), true, false);
}

void TMainForm::ScanToolFiles()
{
    ToolManager.ToolFiles.SetFilePatterns("*.tool", false, true);
    ToolManager.ToolFiles.SetSearchFolders(ToolsFolder.toStdString());
    ToolManager.ReloadTools();
    LogDuplicateScriptIds();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // While a run holds the windows disabled the user cannot close this one, as on
    // any desktop where a disabled window takes no input; requests from code still do.
    if (event->spontaneous() && !isEnabled()) {
        event->ignore();
        return;
    }
    bool canClose = false;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_startingUp) {
        m_closedDuringStartUp = true;
        EndStartUpDialogs();
    }
}

void TMainForm::EndStartUpDialogs()
{
    // Before the main loop runs, quitting does nothing, so a start-up message would
    // keep its own loop (and the closed program) waiting for the user. Rejecting
    // ends each loop, the innermost first; a dialog that refuses stops the walk.
    QWidget* previous = nullptr;
    while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        if (dialog == previous)
            break;
        previous = dialog;
        dialog->reject();
    }
}

void TMainForm::FormCloseQuery(bool& canClose)
{
    // The unsaved-changes prompt and saving the settings come first here once
    // projects and settings are kept; a Cancel in the prompt keeps the program running.
    ShutDownScripting();
    canClose = true;
}

void TMainForm::ExitItemClick()
{
    RequestExit();
}

void TMainForm::RequestExit()
{
    close();
}

void TMainForm::ShutDownScripting()
{
    OperationsLog.EndEchoUpdate();
    SetEmbeddedPythonEnabled(false);
}

void TMainForm::HandleCloseRequest(int message, qint64 wParam, qint64 lParam)
{
    switch (DecideCloseRequest(message, wParam, lParam)) {
    case TCloseRequestAction::Close:
        close();
        break;
    case TCloseRequestAction::SessionEnding:
        SessionEndingFlag = true;
        break;
    case TCloseRequestAction::Ignore:
        break;
    }
}

void TMainForm::HandleSessionEnding()
{
    SessionEndingFlag = true;
    close();
    // A modal dialog still open would keep its own event loop running; the session
    // is over, so every loop ends once the window agreed to close.
    if (isHidden())
        QCoreApplication::quit();
}

void TMainForm::OneInstanceInstanceStarted(const QStringList&)
{
    QApplication::beep();
    SetStatus(QStringLiteral("You have attempted to start a second instance; activating first."));
    QThread::msleep(50);
    QApplication::beep();
    QThread::msleep(50);
    QApplication::beep();
}
