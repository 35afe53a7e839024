// Start-up and shutdown of the main window: folders, operations log, tool catalogue,
// the close sequence and the requests that end the program.

#include "MainFormUnit.h"

#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include "AdvMemo.h"
#include "CloseRequest.h"
#include "KvConfigDir.h"
#include "KvSupervisingParent.h"
#include "Main_clientsave.h"
#include "Kvutils_win_mini.h"
#include "Main_scripting.h"
#include "OneInstance.h"
#include "OperationsLogView.h"
#include "OptionsFormUnit.h"
#include "ProgressFormUnit.h"
#include "ProgramEnd.h"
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
    m_instanceListenError = oneInstance->ListenError();
    m_oneInstance = oneInstance;
}

void TMainForm::AttachSessionEnd(TSessionEndSignals* sessionEnd)
{
    connect(sessionEnd, &TSessionEndSignals::SessionEnding, this, &TMainForm::HandleSessionEnding);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { HandleSessionEnding(); });
}

void TMainForm::StartUp()
{
    StartUpBeforeWindow();
    StartUpAfterWindow();
    // Both halves, done: the rest of the start-up follows the interpreter's start.
    if (Scripting)
        EmbeddedPython().WaitForStart();
}

void TMainForm::StartUpBeforeWindow()
{
    if (StartedFlag)
        return;
    m_startingUp = true;
    RunStartUpSteps();
    m_startingUp = false;
}

void TMainForm::StartUpAfterWindow()
{
    if (!StartedFlag || m_startedAfterWindow || m_closedDuringStartUp)
        return;
    m_startedAfterWindow = true;
    m_startingUp = true;
    RunStartUpStepsAfterWindow();
    m_startingUp = false;
}

// What the window shows comes first; the interpreter's start (with the child that
// proves its home) and the tool scan follow once it is on screen, in a fixed order,
// so the log and the messages read the same at every start. The interpreter
// starts on a thread of its own while the window answers; the steps after it run
// once it has ended.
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
    m_holdInterpreterStart = true;
    LoadSettings();
    m_holdInterpreterStart = false;
    ShowFirstUsePage();
}

// A first use ends on the page that the template's project shows, "1. Text Input",
// once the interpreter has started, which can take seconds. The window shows that
// page from its first frame, with the input pane ready for typing; HandleFirstUse
// keeps what is typed meanwhile.
void TMainForm::ShowFirstUsePage()
{
    if (OptionsForm == nullptr || !OptionsForm->CheckBox_FirstUse->isChecked() ||
        !QFileInfo(NewProjectTemplateFile()).isFile())
        return;
    m_pageBeforeFirstUse = MainPageControl->currentWidget();
    ShowMainPage(TabSheetInput, false);
    AdvMemoInput->setFocus();
    m_inputBeforeFirstUse = AdvMemoInput->SourceText();
}

void TMainForm::RunStartUpStepsAfterWindow()
{
    m_startUpWaitsForInterpreter = true;
    BeginInterpreterStartForMode(InterpreterMode());
    if (!EmbeddedPython().StartPending())
        RunStartUpStepsAfterInterpreter();
}

void TMainForm::EmbeddedStartEnded()
{
    // A close that stops the start ends the start-up too; one that is cancelled goes
    // on with it (FormCloseQuery's caller).
    if (m_startUpWaitsForInterpreter && !m_inCloseQuery)
        RunStartUpStepsAfterInterpreter();
    if (m_interpreterStartWait != nullptr)
        m_interpreterStartWait->quit();
}

void TMainForm::RunStartUpStepsAfterInterpreter()
{
    m_startUpWaitsForInterpreter = false;
    // A message of the interpreter's start may have waited while the window closed.
    if (m_closedDuringStartUp)
        return;
    const bool wasStartingUp = std::exchange(m_startingUp, true);
    RunLastStartUpSteps();
    m_startingUp = wasStartingUp;
}

void TMainForm::RunLastStartUpSteps()
{
    // What the window said before these steps (why the preview is off, a second
    // start's notice) stays readable after their own news.
    const QString earlier = m_statusText;
    if (OptionsForm != nullptr && OptionsForm->CheckBox_FirstUse->isChecked())
        HandleFirstUse();
    ScheduleStartUpUpdateCheck();
    ScanToolFiles();
    SetModified(false);
    // Without the socket a second start cannot hand over and reports a copy that
    // does not answer; this copy says why.
    if (!m_instanceListenError.isEmpty())
        SetStatus(QStringLiteral("Other copies of Morvanta cannot reach this one: ") + m_instanceListenError);
    m_startUpStepsDone = true;
    // The steps' own news (a new project from the template) first, then what it would
    // hide: the earlier status and a second start's notice, which may have come while
    // these steps waited for the user.
    SetStatus(StatusTextsInOrder({m_statusText, earlier, std::exchange(m_noticeDuringStartUp, QString())}));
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

    CopySettingsFileToConfigDir("", SettingsBaseName(QCoreApplication::applicationFilePath()).toStdString(),
                                configFolder, true);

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
    SetIniFileName();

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
    const bool wasOpen = OperationsLog.LogFile != nullptr;
    OperationsLog.WriteLine(text.toStdString(), true, false);
    // Only a flushed line can trim, and a failed trim closes the log.
    if (wasOpen && OperationsLog.LogFile == nullptr)
        ReportClosedLogOnce();
}

void TMainForm::ReportClosedLogOnce()
{
    // A failed trim closes the log for the rest of the run; without a word the user
    // would look for lines that are never written.
    if (m_closedLogReported)
        return;
    m_closedLogReported = true;
    SetStatus(QStringLiteral("ERROR: The operations log ") + QString::fromStdString(OperationsLog.LogFileName) +
              QStringLiteral(" could not be trimmed and was closed; no more lines are written to it."));
}

void TMainForm::ScanToolFiles()
{
    ToolManager.ToolFiles.SetFilePatterns("*.tool", false, true);
    ToolManager.ToolFiles.SetSearchFolders(ToolsFolder.toStdString());
    ToolManager.ReloadTools();
    for (const std::string& note : ToolManager.RefusedFiles)
        LogMessage(QString::fromStdString(note));
    LogDuplicateScriptIds();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (RunInProgress()) {
        // The run is told to stop and unwinds first; the close follows it, so nothing
        // is saved or asked from inside a running script's wait.
        event->ignore();
        if (!m_closeAfterRun && ProgressForm != nullptr && ProgressForm->ButtonAbort->isEnabled())
            ProgressForm->ButtonAbortClick();
        RequestAbort();
        // The program is to end soon: the script gets less time to stop than an Abort
        // gives it, also when an Abort stopped it already.
        if (Scripting)
            Scripting->Runner().AbortRunWithin(ProgramEnd::ScriptStopMilliseconds);
        m_closeAfterRun = true;
        return;
    }
    // While a run holds the windows disabled the user cannot close this one, as on
    // any desktop where a disabled window takes no input; requests from code still do.
    if (event->spontaneous() && !isEnabled()) {
        event->ignore();
        return;
    }
    bool canClose = false;
    m_inCloseQuery = true;
    FormCloseQuery(canClose);
    m_inCloseQuery = false;
    if (!canClose) {
        event->ignore();
        // The interpreter's start may have ended while the user was asked.
        if (m_startUpWaitsForInterpreter && !EmbeddedPython().StartPending())
            RunStartUpStepsAfterInterpreter();
        return;
    }
    event->accept();
    // A close before the second half of the start-up ran (the window was not yet on
    // screen, or the interpreter was still starting) ends the start-up: the
    // interpreter it would start is already shut down.
    if (m_startingUp || m_startUpWaitsForInterpreter || (StartedFlag && !m_startedAfterWindow))
        m_closedDuringStartUp = true;
    if (m_startingUp)
        EndStartUpDialogs();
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
    // At the session's end nobody answers questions: a modified project is saved
    // unasked and the program ends whatever that gave.
    if (SessionEndingFlag) {
        AskSaveChanges(false);
    } else if (!AskSaveChangesBeforeTheEnd()) {
        canClose = false;
        return;
    }
    // The end has begun: a start from now on is told so, and waits for this copy to go.
    if (m_oneInstance)
        m_oneInstance->StopTakingMessages();
    SaveSettings();
    ShutDownScripting();
    canClose = true;
}

bool TMainForm::AskSaveChangesBeforeTheEnd()
{
    // While the user decides, a start is neither taken (the copy may end) nor told that
    // this copy ends (it may not): it waits for the answer.
    if (m_oneInstance)
        m_oneInstance->HoldMessages();
    const bool ending = AskSaveChanges(true);
    if (!ending && m_oneInstance)
        m_oneInstance->TakeMessagesAgain();
    return ending;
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
    // Closing during a run (a close request, the session's end) stops its script.
    if (Scripting)
        Scripting->Runner().AbortRunWithin(ProgramEnd::ScriptStopMilliseconds);
    OperationsLog.EndEchoUpdate();
    // The interpreter is switched off; one that a script's thread keeps from stopping
    // does not hold up the end.
    if (Scripting)
        Scripting->Embedded().SwitchOffForProgramEnd(ProgramEnd::InterpreterStopMilliseconds);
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
    // Nobody waits at the session's end: from here the supervising parent watches it.
    TellSupervisingParentTheEndBegins();
    close();
    // A modal dialog still open would keep its own event loop running; the session
    // is over, so every loop ends once the window agreed to close.
    if (isHidden())
        QCoreApplication::quit();
}

void TMainForm::OneInstanceInstanceStarted(const QStringList&)
{
    const QString notice = QStringLiteral("You have attempted to start a second instance; activating first.");
    if (!m_startUpStepsDone)
        m_noticeDuringStartUp = notice;
    QApplication::beep();
    SetStatus(notice);
    QThread::msleep(50);
    QApplication::beep();
    QThread::msleep(50);
    QApplication::beep();
}
