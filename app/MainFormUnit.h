#pragma once

// The main window: a tree of ten steps on the left, one page per step on the right,
// the command buttons under the pages, a two-panel status bar and the menu bar. It
// owns the operations log and the tool catalogue for the life of the program and
// runs the start-up and the close sequence.

#include <functional>
#include <memory>
#include <vector>
#include <optional>
#include <string>

#include <QMainWindow>
#include <QPointer>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include "IniStore.h"
#include "MainFormRules.h"
#include "Main_python.h"
#include "ResultReview.h"
#include "ProjectStore.h"
#include "SafeFiles.h"
#include "SettingsSavers.h"
#include "ScriptIds.h"
#include "TaskWindows.h"
#include "Tkvtlog.h"
#include "Ttoolfilemanager.h"

struct TCompanionReads;
class QAction;
class QCloseEvent;
class QEventLoop;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TAdvMemo;
class TAdvMemoFindDialog;
class TAdvMemoFindReplaceDialog;
class TOneInstance;
class TOptionsForm;
class TLinkColumnFitter;
class TOutputBrowser;
class TProgressForm;
class TQzOptionsTree_Connector;
class TScriptForm;
class TSessionEndSignals;
class TEmbeddedPython;
class TClickSound;
class TMainScripting;
class TMainPipelineHost;
class TScriptPipeline;
struct TProjectDialogStart;
class TUpdateCheckRunner;
class TTovAppRunner;
struct TScriptEntryChoice;

class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- Controls, named as their objectName ----
    QStatusBar* StatusBarPro = nullptr;
    QLabel* StatusPanelText = nullptr;      // panel 0: status texts
    QLabel* StatusPanelModified = nullptr;  // panel 1: "Modified" or nothing

    QSplitter* SplitterMain = nullptr;
    QTreeWidget* MainTreeTreeView = nullptr;
    QTabWidget* MainPageControl = nullptr;
    TQzOptionsTree_Connector* QzOptionsTree_Connector = nullptr;

    QWidget* TabSheetInternal = nullptr;
    QWidget* TabSheetDefaultMissingNodePage = nullptr;
    QWidget* TabSheetIntro = nullptr;
    QWidget* TabSheetInput = nullptr;
    QWidget* TabSheet_Preprocess = nullptr;
    QWidget* TabSheetParsedInput = nullptr;
    QWidget* TabSheetSearchConfig = nullptr;
    QWidget* TabSheetScoreOverides = nullptr;
    QWidget* TabSheetPostProcess = nullptr;
    QWidget* TabSheetResultGrid = nullptr;
    QWidget* TabSheetOutputFormat = nullptr;
    QWidget* TabSheetOutputView = nullptr;

    QLabel* LabelIntroduction = nullptr;
    QLabel* PanelHelp_Input = nullptr;
    QLabel* PanelHelp_Preprocess = nullptr;
    QLabel* PanelHelp_Parsed = nullptr;
    QLabel* PanelHelp_Search = nullptr;
    QLabel* PanelHelp_ScoreOveride = nullptr;
    QLabel* PanelHelp_PostProcess = nullptr;
    QLabel* PanelHelp_ResultGrid = nullptr;
    QLabel* PanelHelp_OutputConfig = nullptr;
    QLabel* PanelHelp_OutputPreview = nullptr;

    TAdvMemo* AdvMemoInput = nullptr;
    TAdvMemo* AdvMemo_ScoreOverides = nullptr;
    TAdvMemo* AdvMemoOutputPlaintext = nullptr;
    TAdvMemo* AdvMemo_OutputHtmlSource = nullptr;

    QTreeWidget* NextGrid_Scripting_Preparse = nullptr;
    QTreeWidget* NextGrid_Scripting_Search = nullptr;
    QTreeWidget* NextGrid_Scripting_Postprocess = nullptr;
    QTreeWidget* NextGrid_Scripting_Output = nullptr;
    QTreeWidget* NextGrid_ParsedInput = nullptr;
    QTreeWidget* NextGrid_Results = nullptr;

    QLabel* LabelScoreThreshold = nullptr;
    QLineEdit* acEditScoreThreshold = nullptr;

    QTabWidget* PageControlOutput = nullptr;
    QWidget* TabSheet_OutputPlaintext = nullptr;
    QWidget* TabSheet_OutputSourceHtml = nullptr;
    QWidget* TabSheet_OutputWebBrowser = nullptr;
    // Null until the preview is first shown or given an output: the web engine behind
    // it costs more start-up time and memory than the rest of the program, and comes
    // from a module loaded then. Reach it through OutputBrowser(), which gives null
    // when the module cannot be loaded; the page then says why.
    QWidget* EmbeddedWB_Output = nullptr;
    QObject* OutputPreviewPage = nullptr;
    QWidget* OutputBrowser();
    // Where a web or mail address followed in the preview goes: the desktop's default.
    std::function<void(const QUrl& address)> OpenPreviewAddressOutside;

    QPushButton* ButtonParseInput = nullptr;
    QPushButton* ButtonGenerateOutput = nullptr;
    QPushButton* ButtonCopyToClipboard = nullptr;
    QPushButton* ButtonTestOutput = nullptr;
    QPushButton* ButtonDoAll = nullptr;

    QMenu* FileMenu = nullptr;
    QAction* NewClientAccountItem = nullptr;
    QAction* LoadClientAccountItem = nullptr;
    QAction* SaveClientAccountItem = nullptr;
    QAction* SaveClientAccountAsItem = nullptr;
    QList<QAction*> MRUFilesItems;  // the recent files, between "Save Project As.." and "E&xit"
    QAction* ExitItem = nullptr;
    QMenu* ViewMenu = nullptr;
    QAction* OptionsandPreferencesItem = nullptr;
    QMenu* HelpMenu = nullptr;
    QAction* HelpContentsItem = nullptr;
    QAction* ItemReloadPython = nullptr;
    QAction* UpdateCheckItem = nullptr;
    QAction* VisitHomepageItem = nullptr;
    QAction* VisitForumItem = nullptr;

    QMenu* PopupMenu_TextInput = nullptr;
    QAction* ItemInput_Undo = nullptr;
    QAction* ItemInput_Redo = nullptr;
    QAction* ItemInput_Copy = nullptr;
    QAction* ItemInput_Cut = nullptr;
    QAction* ItemInput_Paste = nullptr;
    QAction* ItemInput_Delete = nullptr;
    QAction* ItemInput_Find = nullptr;
    QAction* ItemInput_Replace = nullptr;
    QAction* ItemInput_SelectAll = nullptr;
    // The input pane's find dialogs, made when first opened; null until then.
    TAdvMemoFindDialog* AdvMemoFindDialog_Input = nullptr;
    TAdvMemoFindReplaceDialog* AdvMemoFindReplaceDialog_Input = nullptr;
    TAdvMemoFindDialog* InputFindDialog();
    TAdvMemoFindReplaceDialog* InputFindReplaceDialog();

    QTimer* TimerDelayedProgressClose = nullptr;
    // Runs every script that is started as a child process.
    TTovAppRunner* TovAppRunner = nullptr;

    // ---- The other windows, created by the entry function after this one ----
    TOptionsForm* OptionsForm = nullptr;
    TProgressForm* ProgressForm = nullptr;
    void AttachDialogs(TOptionsForm* options, TProgressForm* progress);
    // The script-entry dialog, made the first time it is asked for: most starts never
    // open it. Null until then.
    TScriptForm* ScriptForm = nullptr;
    TScriptForm* ScriptEntryForm();
    // The single-instance guard and the end-of-session signals report here.
    void AttachOneInstance(TOneInstance* oneInstance);
    void AttachSessionEnd(TSessionEndSignals* sessionEnd);

    // ---- Members, in the order of their creation ----
    QString ProgramFolder;      // ends in "/"
    QString ConfigFolder;       // ends in "/"
    QString ProjectDataFolder;  // ConfigFolder + "ProjectData"
    QString BackupFolder;       // ConfigFolder + "Backups"
    QString TempFolder;         // ConfigFolder + "Temp"
    QString CacheFolder;        // TempFolder + "/Cache"
    QString ToolsFolder;        // ProgramFolder + "Tools"
    QString ScriptsFolder;      // ToolsFolder + "/scripts"
    std::string ProductNameStd;
    QString ProductName;
    bool PortableFlag = false;
    bool SessionEndingFlag = false;
    bool StartedFlag = false;
    bool ModifiedFlag = false;
    QString CurrentProjectFile;
    int ResultLabelWidth = 0;
    int ParsedLabelWidth = 0;
    int SelectedScriptRow = -1;
    bool AbortFlag = false;
    bool PhaseSucceeded = false;
    // Milliseconds of a steady clock: processor time would miss the time spent
    // waiting for scripts.
    qint64 RunStartClock = 0;
    qint64 RunEndClock = 0;
    // The embedded interpreter, the script runner with the captured output of the last
    // run, and the window's side of both (Main_scripting.h).
    std::unique_ptr<TMainScripting> Scripting;
    QString CurrentPhase;
    QString ParsedInputText;
    bool ResultsStale = false;
    TKVtlog_Memo OperationsLog;
    int SelectedResultRow = 0;
    TKvFileToolManager ToolManager;
    // Windows that the running phase disabled; empty optional while no phase holds them.
    std::optional<TDisabledWindowList> DisabledWindows;
    Tstrvpmap ScriptIdMap;

    static constexpr const char* ProgramVersion = "1.11.01";

    // ---- Start-up and shutdown ----
    void InitRunState();
    // StartUp runs both halves; the program shows its window between them.
    void StartUp();
    void StartUpBeforeWindow();
    void StartUpAfterWindow();
    // The window was closed (a close request, the session's end) while StartUp still
    // ran, typically while a start-up message waited for the user. The main loop has
    // not run yet, so nothing would tell it to quit: the program must not enter it.
    bool ClosedDuringStartUp() const { return m_closedDuringStartUp; }
    void SetUpDirectories();
    void CreateOperationsLog();
    void LogMessage(const QString& text);
    void ScanToolFiles();
    void FormCloseQuery(bool& canClose);
    // The close's question about a modified project; true when the program ends. A
    // start meanwhile waits for the answer.
    bool AskSaveChangesBeforeTheEnd();
    void ExitItemClick();
    void RequestExit();
    void ShutDownScripting();
    // A close request from another program or the window manager (message, wParam, lParam).
    void HandleCloseRequest(int message, qint64 wParam, qint64 lParam);
    // SIGTERM, SIGHUP or the session manager: the session ends, so close without asking.
    void HandleSessionEnding();
    void OneInstanceInstanceStarted(const QStringList& parameters);

    // ---- Settings and the companion files (Main_clientsave.cpp) ----
    // The settings file: the configuration folder + the program file's base name + ".ini".
    QString IniFileName;
    TIniStore SettingsStore;
    void SetIniFileName();
    // Both always return true; a failure shows "ERROR: settings could not be saved."
    // or "... loaded." and the rest goes on: every entry and every file on its own.
    bool SaveSettings();
    bool LoadSettings();
    // Clears the first-use option and starts a new project from the template; texts
    // that the start-up read from the companion files stay.
    void HandleFirstUse();
    // The options dialog's Accept: the settings are saved.
    void StoreOptions();
    // User properties: false from Get when the name is not one; false from Set when
    // the value does not fit.
    bool rsPropSaverGetUserProperty(const QString& saver, const QString& name, TIniValue& value) const;
    bool rsPropSaverSetUserProperty(const QString& saver, const QString& name, const TIniValue& value);
    // The recent project files, newest first.
    QStringList RecentProjectFiles() const;
    void SetRecentProjectFiles(const QStringList& files);
    // Column widths that survive hiding: a hidden column keeps the width it had.
    int GridColumnWidth(const QTreeWidget* grid, int column) const;
    void SetGridColumnWidth(QTreeWidget* grid, int column, int width);
    void SetGridColumnShown(QTreeWidget* grid, int column, bool shown);
    // Where the settings messages go; a message box when empty.
    std::function<void(const QString&)> SettingsMessageSink;
    // Each fails when a file could not be written or read (a write says which and
    // why). A file that exists but could not be read is never written over
    // afterwards, until a later read succeeds: the work in it is not in the pane.
    TFileWrite WriteCompanionFiles(const QString& base);
    bool ReadCompanionFiles(const QString& base);
    bool ShowCompanionReads(const QString& base, const TCompanionReads& reads);
    TFileWrite SavePaneText(TAdvMemo* pane, const QString& path);
    bool LoadPaneText(TAdvMemo* pane, const QString& path, const TFileRead& read);

    // ---- Projects (Main_projects.cpp) ----
    // The keys of the open project; kept from a load to the next save.
    TProjectStore ProjectStore;
    void SetProjectFile(const QString& path);
    void SetModified(bool modified);
    void MarkModified();
    // True when the caller may go on: nothing to save, the user declined, or the save
    // succeeded. With ask false (the session ends) a named project is saved unasked.
    bool AskSaveChanges(bool ask);
    // With an empty file name or saveAs the save dialog chooses the file first.
    bool SaveProject(const QString& fileName, bool saveAs);
    bool OpenProjectDialog();
    // Backup, write, project state, recent files and status; false with the error shown.
    bool WriteProjectFile(const QString& path);
    // A project, a template ("NewProjectTemplate...") or an imposed-settings file
    // ("Settings..."); false with the error shown and nothing changed.
    bool LoadProject(const QString& path);
    // True when the template was loaded.
    bool NewProject();
    QString NewProjectTemplateFile() const;
    void ResetProjectState(bool clear, const QString& templateName);
    void ClearProjectData();
    // Copies the file into the backup folder under its timestamped name; written when
    // there is no file to copy.
    TFileWrite BackupProjectFile(const QString& path, const QString& backupFolder);
    void ShowProjectError(const QString& text);
    void AddRecentFile(const QString& path);
    void NewClientAccountItemClick();
    void LoadClientAccountItemClick();
    void SaveClientAccountItemClick();
    void SaveClientAccountAsItemClick();
    void MRUFilesClick(const QString& path);

    // ---- Pages, title and status ----
    void UpdateTitle();
    void UpdateModifiedPanel();
    void SetStatus(const QString& text);
    void UpdateButtons();
    void ShowMainPage(QWidget* page, bool processMessages);
    void ShowOutputPage(QWidget* outputTab);
    // Opens the help file beside the program; says so in the status bar when there
    // is none.
    void OpenHelpFile();
    void OpenDocument(const QString& address);
    void ReportFailedOpen(const QString& message);
    void ShowOptions();
    void ShowOptionsPage(QWidget* optionsPage);

    // ---- Options ----
    // Pushes the options dialog's choices into the main window.
    void ApplyOptions();
    // The grids' optional columns follow their options; hidden ones keep their width.
    void ApplyColumnVisibility();
    // The options dialog's Cancel: the settings saved when it opened are loaded again.
    void RevertOptions();
    QString ActivePageCaption() const;
    // The active output tab's caption as the form names it, whatever the tab shows now.
    QString ActiveOutputTabCaption() const;

    // ---- Handlers ----
    void ButtonCopyToClipboardClick();
    void QzOptionsTree_ConnectorChange(QObject* sender, QTreeWidgetItem* node);
    void MainPageControlChange();
    void PageControlOutputChange();
    void AdvMemoInputChange();
    bool AdvMemoInputKeyDown(QKeyEvent* event);
    bool AdvMemo_ScoreOveridesKeyDown(QKeyEvent* event);
    bool AdvMemoOutputPlaintextKeyDown(QKeyEvent* event);
    bool AdvMemo_OutputHtmlSourceKeyDown(QKeyEvent* event);
    void PopupMenu_TextInputPopup();
    void ItemInput_UndoClick();
    void ItemInput_RedoClick();
    void ItemInput_CopyClick();
    void ItemInput_CutClick();
    void ItemInput_PasteClick();
    void ItemInput_DeleteClick();
    void ItemInput_FindClick();
    void ItemInput_ReplaceClick();
    void ItemInput_SelectAllClick();
    void OptionsandPreferencesItemClick();
    void HelpContentsItemClick();
    void VisitHomepageItemClick();
    void VisitForumItemClick();
    void EmbeddedWB_OutputStatusTextChange(const QString& text);
    void ShowPreviewUnavailable(const QString& reason);

    // ---- Progress of a run ----
    void BeginPhase(const QString& phaseName, bool standalone, const QString& headerText);
    void EndPhase(bool succeeded, const QString& phaseName, bool standalone);
    void ArmProgressClose(bool standalone);
    void ProgressCloseDue();
    void CloseProgress();
    void ShowElapsed(bool succeeded);
    void TimerDelayedProgressCloseTimer();
    void RequestAbort();
    void ClearAbort();
    void MarkRunStart();
    void MarkRunEnd();

    // ---- Script lists (Main_scripting.cpp) ----
    QMenu* PopupMenu_Script = nullptr;
    QAction* SciptMenuItem_Add = nullptr;
    QAction* SciptMenuItem_Edit = nullptr;
    QAction* SciptMenuItem_Delete = nullptr;
    QWidget* ScriptPageForKind(int kind) const;
    QTreeWidget* ScriptGridForKind(int kind) const;
    // The kind whose page is active, or ScriptKindNone.
    int ActiveScriptKind() const;
    QTreeWidget* ScriptGridForPage(QWidget* page) const;
    void AddScriptEntry(int row);
    void EditScriptEntry(int row);
    void DeleteScriptEntry(int row);
    void StoreScriptEntry(int row, bool add, const TScriptEntryChoice& choice);
    // The script-entry dialog for a kind, opened on an entry; the choice on Accept.
    std::optional<TScriptEntryChoice> OpenScriptEntryDialog(const QString& id, const QString& label,
                                                            const QString& options, int kind);
    QString ScriptGridToText(int kind) const;
    void ScriptGridFromText(int kind, const QString& text);
    // Rescans the tool files, then rebuilds the picker's tree and ScriptIdMap.
    void FillScriptTree(int kind, QTreeWidget* picker);
    // Names every tool whose script id an earlier tool already holds (that one runs).
    void LogDuplicateScriptIds();
    QTreeWidgetItem* FindScriptTreeNode(const QString& id, QTreeWidget* picker);
    QString ScriptIdOfTool(int toolIndex) const;
    void NextGrid_Scripting_PreparseCellClick(int row);
    void NextGrid_Scripting_PreparseCellDblClick(int row, int column);
    void NextGrid_Scripting_PreparseChange();
    void NextGrid_Scripting_SearchChange();
    void NextGrid_Scripting_PostprocessChange();
    void NextGrid_Scripting_OutputChange();
    void NxCheckBoxColumn_EnableOutputConfigScriptChange(int row);
    void SciptMenuItem_AddClick();
    void SciptMenuItem_EditClick();
    void SciptMenuItem_DeleteClick();

    // ---- Running one script (Main_scripting.cpp) ----
    // itemArguments (from ItemArguments) reach the script unchanged.
    bool RunScriptEntry(int kind, const QString& input, QString& output, const QString& id, const QString& label,
                        const QString& options, const QString& itemArguments = QString());
    QString RunScript(const std::string& program, const std::string& label, const std::string& arguments,
                      const QString& input, QString& output, bool embeddable, const std::string& toolFolder);
    bool ShellScript(const std::string& program, const std::string& arguments);
    void TovAppRunnerProcessLineV2(const QByteArray& line);
    void TovAppRunnerError(QObject* sender);
    void ReportRunnerError();
    QString CapturedOutput() const;

    // ---- The pipeline and its buttons (Main_pipeline.cpp) ----
    void RunAllStages(bool standalone, int limit);
    bool ParseInputStage(bool standalone, int limit);
    bool SearchStage(bool postFilter, bool standalone, int limit);
    bool OutputStage(bool standalone);
    void ButtonDoAllClick();
    void ButtonTestOutputClick();
    void ButtonParseInputClick();
    void ButtonGenerateOutputClick();
    // True from a button's start of a run until the run has unwound.
    bool RunInProgress() const { return m_runDepth > 0; }
    std::unique_ptr<TMainPipelineHost> PipelineHost;
    std::unique_ptr<TScriptPipeline> Pipeline;

    // ---- Result review: the parsed-input and result grids, score overrides and the
    //      threshold (Main_grids.cpp; the rules live in ResultReview.h) ----
    // True when at least one item was shown and every item has a label and search terms.
    bool FillParsedInputGrid(const QString& text);
    void FillResultGrid(const QString& text);
    // The same for a UTF-8 text, which the results review keeps as it is.
    void FillResultGridUtf8(std::string text);
    // The text of the last fill, kept once, by the results review.
    QString ResultsText() const;
    int MatchScoreLines(const QString& lines, const QString& label, const QString& linkTitle, const QString& address,
                        int baseScore, bool add, bool both) const;
    static bool MatchField(const QString& lineValue, const QString& resultValue, bool exact);
    int ApplyScoreOverrides(const QString& label, const QString& linkTitle, const QString& address, int baseScore);
    int BaseResultScore(const QString& label, const QString& linkTitle, const QString& address, int defaultScore);
    // Rewrites the override text; an empty newLine only removes the result's rules.
    void ReplaceScoreOverride(const QString& label, const QString& linkTitle, const QString& address,
                              const QString& newLine);
    // direction +1 checks, -1 unchecks; returns the result's new adjusted score.
    int ToggleResultScore(const QString& label, const QString& linkTitle, const QString& address, int direction);
    int CheckResult(const QString& label, const QString& linkTitle, const QString& address);
    int UncheckResult(const QString& label, const QString& linkTitle, const QString& address);
    QString ScoreOverrideText() const;
    void SetScoreOverrideText(const QString& text);
    // The output stage's input: the results whose adjusted score reaches minimum,
    // each with "|||score=" and that score, comment lines kept; CR LF between lines.
    QString FilterResultsForOutput(int minimum);
    std::string FilterResultsForOutputUtf8(int minimum);
    void ClearResults();
    int ScoreThreshold() const;
    void RefreshResultGrid();
    void NextGrid_ResultsCellClick(int column, int row);
    void NextGrid_ResultsCellDblClick(int column, int row);
    void NxCheckBoxColumn_ResultEnableChange(int row);
    void NxHyperlinkColumn_ResultUrlClick();
    void TabSheetResultGridShow();
    void AdvMemo_ScoreOveridesChange();
    void acEditScoreThresholdChange();
    TClickSound* acWavPlayerClick = nullptr;
    // The results text and the scores the override text gives it, read once per fill.
    TResultReview ResultReview;
    // Opens a result's address outside the program (the desktop's default program);
    // tests put a recorder here.
    std::function<void(const QString& address)> OpenResultAddress;

    // ---- Format converters and the output views (Main_output.cpp) ----
    // Error texts are empty on success.
    QString ConvertFormat(const QString& from, const QString& to, const QString& text, QString& converted);
    QString RunConverter(const TKvFileTool& tool, const QString& text, QString& converted, const QString& from,
                         const QString& to);
    // success is cleared when the conversion to HTML fails; it is never set.
    void ShowOutput(const QString& output, const QString& format, bool& success);
    // The same for UTF-8 texts, which reach the converters and the preview file as they are.
    void ShowOutputUtf8(const std::string& output, const std::string& format, bool& success);
    QString ConvertOutputToHtml(const QString& output, const QString& format, bool& success);
    std::string ConvertOutputToHtmlUtf8(const std::string& output, const std::string& format, bool& success);
    void ShowOutputInBrowser(const QString& html);
    void ShowOutputInBrowserUtf8(const std::string& html);

    // ---- Python location and the embedded interpreter (Main_python.cpp) ----
    // The options of the moment; PythonHome may show the default folder in the path box.
    PythonSettings CurrentPythonSettings() const;
    int InterpreterMode() const;
    QString PythonHome();
    QString PythonExePath();
    QString PythonZipPath();
    bool PythonHomeFound();
    bool PythonExeFound();
    bool EnsurePythonReady();
    // The embedded interpreter's start has ended and its reports are out.
    void EmbeddedStartEnded();
    TEmbeddedPython& EmbeddedPython();
    bool SetEmbeddedPythonEnabled(bool on);
    void ReloadEmbeddedPython();
    void ItemReloadPythonClick();
    // The Python part of applying the options: the default Python folder shown in the
    // path box, the interpreter restarted in the embedded mode and stopped in the
    // others, and the reload item enabled only in the embedded mode.
    void ApplyPythonOptions();

    // ---- Update check (Main_update.cpp) ----
    // Runs the checks off the user-interface thread; made by the first check.
    TUpdateCheckRunner* UpdateChecks = nullptr;
    void UpdateCheckItemClick();
    void CheckForUpdates();
    void RunUpdateCheck(const QString& flags);
    // The start-up check, when its option is on, once the main loop runs.
    void ScheduleStartUpUpdateCheck();
    void WriteRedirectFileUnlessPortable();
    // The folder that holds the update-info file: the program folder.
    QString UpdateScanFolder() const;

    static QString HomepageAddress();
    static QString ForumAddress();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void BuildMenus();
    void BuildFileMenu();
    void ConnectFileMenu();
    // The File menu's entries for RecentProjectFiles().
    void RebuildRecentFilesMenu();
    // The keys of the main window put into ProjectStore, and applied from it.
    const TProjectStore& CollectProjectKeys();
    void ApplyProjectKeys();
    // acceptMode is a QFileDialog::AcceptMode; the chosen path, none on Cancel.
    std::optional<QString> RunProjectFileDialog(int acceptMode, const TProjectDialogStart& start);
    void BuildPages();
    QWidget* BuildButtonRow();
    QWidget* AddMainPage(const char* name, const QString& caption);
    // A numbered step's page with its help panel on top.
    QWidget* AddStepPage(const char* name, const QString& caption, const char* helpName, QLabel*& helpPanel);
    QLabel* AddHelpPanel(QWidget* page, const QString& caption, const char* name);
    // The main pages' captions while BuildPages adds the pages.
    QStringList m_pageCaptions;
    QTreeWidget* AddScriptGrid(QWidget* page, const char* name);
    void BuildInputPopupMenu();
    void BuildOutputPages();
    void BuildStepTree();
    void ConnectHandlers();
    void SetUpScriptLists();
    void SetUpPipeline();
    // Runs one user action of the pipeline; a close asked for meanwhile happens after it.
    void RunFromButton(const std::function<void()>& action);
    // A close that came during a run: the run was told to abort and has unwound.
    void CloseAfterRun();
    int m_runDepth = 0;
    bool m_closeAfterRun = false;
    void ConnectScriptGrid(QTreeWidget* grid, int kind);
    void SetUpReviewGrids();
    void ConnectReviewHandlers();
    // The result grid again from the stored results, with the current overrides and
    // threshold; rows are only rebuilt when the results changed.
    void RefillResultGrid();
    void ResultGridItemChanged(QTreeWidgetItem* item, int column);
    // Every row of the result grid in the order added; the handlers' row numbers.
    std::vector<QTreeWidgetItem*> m_resultRows;
    // Rows shown from ResultReview's current results; false until the first fill.
    bool m_resultGridCurrent = false;
    // Filling the grid sets check boxes; only the user's own click may write a rule.
    bool m_fillingResultGrid = false;
    // Loading a list is no change of the project.
    bool m_loadingScriptGrid = false;
    bool m_startingUp = false;
    bool m_closedDuringStartUp = false;
    // Files that exist but could not be read (Main_clientsave.cpp).
    QSet<QString> m_unreadFiles;
    bool m_settingsLoaded = false;
    // Something stood at the settings file's name when the settings were last read.
    bool m_settingsFileFound = false;
    // The start-up read the input and the score overrides from their companion files.
    bool m_startInputFromFile = false;
    bool m_startOverridesFromFile = false;
    // A first use shows the template's page before the window does (ShowFirstUsePage):
    // the page it replaced, for a template that then cannot be loaded, and the input
    // as it was then, so that what is typed until the template loads stays.
    QPointer<QWidget> m_pageBeforeFirstUse;
    std::optional<QString> m_inputBeforeFirstUse;
    void ShowFirstUsePage();
    void RemoveSettingsLeftovers();
    bool SettingsAskForFirstUse() const;
    void SettleFirstUse(const TCompanionReads& companions);
    // The last save reached every file; else the store holds what the files do not.
    bool m_lastSaveWritten = false;
    QStringList m_recentProjectFiles;
    QHash<QPair<const QTreeWidget*, int>, int> m_hiddenColumnWidths;
    QString SettingsCompanionBase() const;
    // failure: why the settings could not be loaded, each file named; empty when they were.
    void FinishLoadingSettings(const QString& failure);
    // Each returns why it failed, the settings file named; empty when it did not.
    QString ReadSettingsFile();
    TFileWrite WriteSettingsFile();
    QStringList ApplySavers();
    void CollectSaver(const TPropSaver& saver, QWidget* form);
    TFormPlacement PlacementToSave(const TPropSaver& saver, const QWidget* form) const;
    QStringList ApplySaver(const TPropSaver& saver, QWidget* form);
    QString UnusableValueFailure(const char* section, const char* key) const;
    std::optional<TIniValue> SavedValue(const TPropSaver& saver, const QWidget* form, const TSavedProperty& entry) const;
    bool ApplySavedValue(const TPropSaver& saver, QWidget* form, const TSavedProperty& entry, const TIniValue& value);
    QTreeWidget* SavedGridWidget(TSavedGrid grid) const;
    void ShowSettingsMessage(const QString& text);
    // Why other copies cannot reach this one; told once, at the end of the start-up.
    QString m_instanceListenError;
    TOneInstance* m_oneInstance = nullptr;
    // The start-up's last steps have run; until then a second start's notice is kept
    // here and shown again after them.
    bool m_startUpStepsDone = false;
    QString m_noticeDuringStartUp;
    bool m_closedLogReported = false;
    void ReportClosedLogOnce();
    void RunStartUpSteps();
    void RunStartUpStepsAfterWindow();
    void RunStartUpStepsAfterInterpreter();
    void RunLastStartUpSteps();
    void EndStartUpDialogs();
    // The start-up's last steps wait for the interpreter's start, which runs on a
    // thread of its own while the window answers.
    bool m_startUpWaitsForInterpreter = false;
    bool m_inCloseQuery = false;
    // The loop of a run that waits for the interpreter's start, while it waits.
    QEventLoop* m_interpreterStartWait = nullptr;
    void BeginInterpreterStartForMode(int mode);
    bool WaitForInterpreterStart();
    // The embedded interpreter starts after the window is shown; until then applying
    // the options leaves it alone.
    bool m_holdInterpreterStart = false;
    bool m_startedAfterWindow = false;
    void StartInterpreterForMode(int mode);
    // What the preview shows once it exists.
    QUrl m_browserAddress;
    TOutputBrowser* m_outputBrowser = nullptr;
    bool m_outputBrowserUnavailable = false;
    // The whole status text; the panel shows one line of it.
    QString m_statusText;
    TLinkHoverStatus m_linkHoverStatus;
    TLinkColumnFitter* m_linkColumnFitter = nullptr;
};

// Milliseconds of the steady clock.
qint64 SteadyClockMilliseconds();

// Ctrl+A in an editor pane selects that pane's whole text; true when it did.
bool SelectAllOnCtrlA(TAdvMemo* pane, QKeyEvent* event);
