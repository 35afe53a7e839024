/*
 * Joins the main window to the script runner. A port turns the TTovAppRunner's Qt-string calls
 * into std::string calls. TMainScripting is the run's host: it hands the runner the form's
 * options, folders, log, status and progress views. The form's script-list code builds the entry
 * popup menu and wires each kind's grid to the entry dialog, to change tracking and to the
 * single-output rule for the output grid. SetUpScriptLists has to run before any run or process
 * callback, since the running methods at the end all go through Scripting.
 */
#include "Main_scripting.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTreeWidget>

#include "DialogStacking.h"
#include "FormControls.h"
#include "MainFormUnit.h"
#include "OptionsFormUnit.h"
#include "ProgressFormUnit.h"
#include "ScriptFormUnit.h"
#include "TTovAppRunner.h"
#include "TreeComboBox.h"

namespace {

QString FromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// ---- The runner port ----

TTovAppRunnerScriptPort::TTovAppRunnerScriptPort(TTovAppRunner& runner) : m_runner(runner)
{
    // The kill timeout is set once, when the port is built, to StopGraceMilliseconds; StopRun
    // still takes its own grace time per call.
    m_runner.SetKillTimeout(StopGraceMilliseconds);
}

void TTovAppRunnerScriptPort::SetTempDir(const std::string& folder)
{
    m_runner.SetTempDir(FromStd(folder));
}

void TTovAppRunnerScriptPort::SetCurrentDir(const std::string& folder)
{
    m_runner.SetCurrentDir(FromStd(folder));
}

void TTovAppRunnerScriptPort::SetAppName(const std::string& program)
{
    m_runner.SetAppName(FromStd(program));
}

void TTovAppRunnerScriptPort::SetComlineArgs(const std::string& arguments)
{
    m_runner.SetComlineArgs(FromStd(arguments));
}

bool TTovAppRunnerScriptPort::RunProcess()
{
    return m_runner.RunProcess();
}

void TTovAppRunnerScriptPort::StopRun(int graceMilliseconds)
{
    m_runner.StopRun(graceMilliseconds);
}

bool TTovAppRunnerScriptPort::AnyErrors()
{
    return m_runner.roAnyErrors();
}

uint32_t TTovAppRunnerScriptPort::ExitCode()
{
    return m_runner.roExitCode();
}

std::string TTovAppRunnerScriptPort::TakeErrorStrings()
{
    return m_runner.roErrorStrings().toStdString();
}

// Points the runner's line and error callbacks straight at the given script runner. scriptRunner
// is captured by reference, so it must outlive any call of these callbacks. Each assignment
// replaces the callback held before, so the later of this and SetUpScriptLists decides where lines
// go.
void ConnectRunnerToScriptRunner(TTovAppRunner& runner, TScriptRunner& scriptRunner)
{
    runner.OnProcessLineV2 = [&scriptRunner](const QByteArray& line) {
        scriptRunner.TovAppRunnerProcessLineV2(line.toStdString());
    };
    runner.OnError = [&scriptRunner](QObject*) { scriptRunner.ReportRunnerError(); };
}

// ---- The window as host of a run ----

TMainScripting::TMainScripting(TMainForm& form)
    : m_form(form), m_port(*form.TovAppRunner), m_embedded(std::make_unique<TEmbeddedPython>(*this)),
      m_runner(form.ToolManager, m_port, *m_embedded, *this)
{
}

TMainScripting::~TMainScripting()
{
    // When the embedded interpreter's start was left behind, the pointer is released without
    // deleting the object, so that start keeps a live object after the host is destroyed.
    if (m_embedded->StartLeftBehind()) {
        [[maybe_unused]] TEmbeddedPython* const keptForItsStart = m_embedded.release();
    }
}

int TMainScripting::InterpreterMode()
{
    return m_form.InterpreterMode();
}

std::string TMainScripting::PythonExePath()
{
    return m_form.PythonExePath().toStdString();
}

std::string TMainScripting::CacheAgeText()
{
    // Without an options dialog the cache age goes to the runner as "0".
    return m_form.OptionsForm ? m_form.OptionsForm->CacheAgeText().toStdString() : std::string("0");
}

TScriptFolders TMainScripting::ScriptFolders()
{
    return {m_form.TempFolder.toStdString(), m_form.ToolsFolder.toStdString(), m_form.ConfigFolder.toStdString(),
            m_form.CacheFolder.toStdString()};
}

void TMainScripting::LogMessage(const std::string& text)
{
    m_form.LogMessage(FromStd(text));
}

void TMainScripting::SetStatus(const std::string& text)
{
    m_form.SetStatus(FromStd(text));
}

void TMainScripting::Beep()
{
    QApplication::beep();
}

void TMainScripting::ProgressError(const std::string& text)
{
    // With no progress form, errors and warnings are dropped.
    if (m_form.ProgressForm)
        m_form.ProgressForm->ProgressError(FromStd(text));
}

void TMainScripting::ProgressWarning(const std::string& text)
{
    // Warnings go into the progress list with the error style.
    if (m_form.ProgressForm)
        m_form.ProgressForm->ProgressAddLine(FromStd(text), TProgressForm::StyleError);
}

void TMainScripting::ProcessPendingEvents()
{
    // Runs the event loop from inside a script run, so the window keeps repainting; handlers such
    // as menu clicks can run here before the run returns.
    QCoreApplication::processEvents();
}

std::string TMainScripting::EmbeddedPythonHome()
{
    // The embedded interpreter is given the Python zip path as its home, not the form's
    // PythonHome.
    return m_form.PythonZipPath().toStdString();
}

std::string TMainScripting::EmbeddedScriptsFolder()
{
    return m_form.ScriptsFolder.toStdString();
}

void TMainScripting::ShowMessage(const std::string& text)
{
    QMessageBox::information(&m_form, m_form.ProductName, FromStd(text));
}

void TMainScripting::EmbeddedStartEnded()
{
    m_form.EmbeddedStartEnded();
}

// ---- Script lists ----

void TMainForm::SetUpScriptLists()
{
    // Scripting is created first, because the runner callbacks below and all running methods reach
    // the runner through it.
    Scripting = std::make_unique<TMainScripting>(*this);
    // Lines and errors from child processes arrive at the form and are forwarded to Scripting's
    // runner; these assignments replace any callbacks set before.
    TovAppRunner->OnProcessLineV2 = [this](const QByteArray& line) { TovAppRunnerProcessLineV2(line); };
    TovAppRunner->OnError = [this](QObject* sender) { TovAppRunnerError(sender); };
    connect(ItemReloadPython, &QAction::triggered, this, &TMainForm::ItemReloadPythonClick);

    PopupMenu_Script = Named(new QMenu(this), "PopupMenu_Script");
    SciptMenuItem_Add = Named(PopupMenu_Script->addAction(QStringLiteral("&Add entry")), "SciptMenuItem_Add");
    SciptMenuItem_Edit = Named(PopupMenu_Script->addAction(QStringLiteral("&Edit entry")), "SciptMenuItem_Edit");
    PopupMenu_Script->addSeparator();
    SciptMenuItem_Delete = Named(PopupMenu_Script->addAction(QStringLiteral("Delete entry")), "SciptMenuItem_Delete");
    // Rows are reordered by dragging; these two stay hidden and do nothing.
    for (const QString& text : {QStringLiteral("Move entry &Up"), QStringLiteral("Move entry &Down")})
        PopupMenu_Script->addAction(text)->setVisible(false);
    connect(SciptMenuItem_Add, &QAction::triggered, this, &TMainForm::SciptMenuItem_AddClick);
    connect(SciptMenuItem_Edit, &QAction::triggered, this, &TMainForm::SciptMenuItem_EditClick);
    connect(SciptMenuItem_Delete, &QAction::triggered, this, &TMainForm::SciptMenuItem_DeleteClick);

    // Every kind from 0 up to ScriptKindCount minus one gets its grid wired the same way.
    for (int kind = 0; kind < ScriptKindCount; ++kind)
        ConnectScriptGrid(ScriptGridForKind(kind), kind);
}

// Wires one script grid. Selection, click and double-click events record the row in
// SelectedScriptRow or open the editor. The context menu pops up at the mouse. Cell edits,
// inserted rows and removed rows mark the project modified, except while a grid is being loaded.
void TMainForm::ConnectScriptGrid(QTreeWidget* grid, int kind)
{
    SetUpScriptGrid(grid);
    // A move of the current row by keyboard records the row too; a null item, as when the grid is
    // cleared, leaves SelectedScriptRow as it was.
    connect(grid, &QTreeWidget::currentItemChanged, this, [this, grid](QTreeWidgetItem* item) {
        if (item)
            NextGrid_Scripting_PreparseCellClick(grid->indexOfTopLevelItem(item));
    });
    connect(grid, &QTreeWidget::itemClicked, this, [this, grid](QTreeWidgetItem* item) {
        // itemClicked also fires on a row that is already current, which currentItemChanged would
        // not report.
        NextGrid_Scripting_PreparseCellClick(grid->indexOfTopLevelItem(item));
    });
    connect(grid, &QTreeWidget::itemDoubleClicked, this, [this, grid](QTreeWidgetItem* item, int column) {
        NextGrid_Scripting_PreparseCellDblClick(grid->indexOfTopLevelItem(item), column);
    });
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& at) { PopupMenu_Script->popup(grid->viewport()->mapToGlobal(at)); });

    auto changed = [this, kind] {
        // ScriptGridFromText sets this flag while it fills a grid, so loading a project does not
        // count as an edit.
        if (m_loadingScriptGrid)
            return;
        switch (kind) {
        case ScriptKindPreprocess: NextGrid_Scripting_PreparseChange(); break;
        case ScriptKindSearch: NextGrid_Scripting_SearchChange(); break;
        case ScriptKindPostprocess: NextGrid_Scripting_PostprocessChange(); break;
        // Any kind other than the first three goes to the output handler.
        default: NextGrid_Scripting_OutputChange(); break;
        }
    };
    connect(grid, &QTreeWidget::itemChanged, this, [this, grid, kind, changed](QTreeWidgetItem* item, int column) {
        // Only a change in the output grid's enabled column applies the single-output rule, and it
        // does so before the change is counted.
        if (kind == ScriptKindOutput && column == ScriptColumnEnabled && !m_loadingScriptGrid)
            NxCheckBoxColumn_EnableOutputConfigScriptChange(grid->indexOfTopLevelItem(item));
        changed();
    });
    // Rows dragged to a new place, added or deleted.
    connect(grid->model(), &QAbstractItemModel::rowsInserted, this, changed);
    // Rows dragged to a new place arrive as a removal plus an insertion, so one drag marks the
    // project modified more than once; that does no harm.
    connect(grid->model(), &QAbstractItemModel::rowsRemoved, this, changed);
}

QWidget* TMainForm::ScriptPageForKind(int kind) const
{
    switch (kind) {
    case ScriptKindPreprocess: return TabSheet_Preprocess;
    case ScriptKindSearch: return TabSheetSearchConfig;
    case ScriptKindPostprocess: return TabSheetPostProcess;
    case ScriptKindOutput: return TabSheetOutputFormat;
    default: return nullptr;
    }
}

QTreeWidget* TMainForm::ScriptGridForKind(int kind) const
{
    switch (kind) {
    case ScriptKindPreprocess: return NextGrid_Scripting_Preparse;
    case ScriptKindSearch: return NextGrid_Scripting_Search;
    case ScriptKindPostprocess: return NextGrid_Scripting_Postprocess;
    case ScriptKindOutput: return NextGrid_Scripting_Output;
    default: return nullptr;
    }
}

// Gives ScriptKindNone when the current page is not one of the script pages, or when there is no
// current page.
int TMainForm::ActiveScriptKind() const
{
    QWidget* active = MainPageControl->currentWidget();
    for (int kind = 0; kind < ScriptKindCount; ++kind)
        if (active != nullptr && ScriptPageForKind(kind) == active)
            return kind;
    return ScriptKindNone;
}

QTreeWidget* TMainForm::ScriptGridForPage(QWidget* page) const
{
    for (int kind = 0; kind < ScriptKindCount; ++kind)
        if (page != nullptr && ScriptPageForKind(kind) == page)
            return ScriptGridForKind(kind);
    return nullptr;
}

std::optional<TScriptEntryChoice> TMainForm::OpenScriptEntryDialog(const QString& id, const QString& label,
                                                                   const QString& options, int kind)
{
    // The entry dialog is made once, centred on the window, and reused by every later add and
    // edit.
    TScriptForm* dialog = ScriptEntryForm();
    QTreeWidget* picker = dialog->ScriptTreeComboBox->Tree();
    // The picker is refilled for the kind on every open, so it lists only that kind's scripts.
    FillScriptTree(kind, picker);
    dialog->AttachCatalogue(&ToolManager, &ScriptIdMap);
    // An entry whose label equals a script id still finds its script.
    QTreeWidgetItem* node = FindScriptTreeNode(id, picker);
    if (node == nullptr)
        node = FindScriptTreeNode(label, picker);
    // Anything but accept, cancel included, gives no choice, and the caller then changes nothing.
    if (dialog->Execute(node, options) != TScriptForm::ResultAccept)
        return std::nullopt;
    return dialog->Choice();
}

TScriptForm* TMainForm::ScriptEntryForm()
{
    if (ScriptForm == nullptr) {
        ScriptForm = new TScriptForm(this);
        CentreDialogOnOwner(ScriptForm);
    }
    return ScriptForm;
}

// row is the place the user selected; InsertScriptGridRow decides the final row. The active page's
// kind selects which scripts the dialog offers.
void TMainForm::AddScriptEntry(int row)
{
    const int kind = ActiveScriptKind();
    if (const auto choice = OpenScriptEntryDialog(QString(), QString(), QString(), kind))
        StoreScriptEntry(row, true, *choice);
}

void TMainForm::EditScriptEntry(int row)
{
    QTreeWidget* grid = ScriptGridForPage(MainPageControl->currentWidget());
    // Without a script page in front, or with a row outside the grid, only a message is shown.
    if (grid == nullptr || row < 0 || row >= grid->topLevelItemCount()) {
        QMessageBox::information(this, ProductName, QStringLiteral("Select an item with left click first please."));
        return;
    }
    const ScriptEntryRow entry = ScriptGridRow(grid, row);
    if (const auto choice = OpenScriptEntryDialog(FromStd(entry.id), FromStd(entry.label), FromStd(entry.options),
                                                  ActiveScriptKind()))
        StoreScriptEntry(row, false, *choice);
}

void TMainForm::DeleteScriptEntry(int row)
{
    // Only -1 gets the message. Any other row outside the grid still asks for confirmation and
    // then deletes nothing.
    if (row == -1) {
        QMessageBox::information(this, ProductName, QStringLiteral("ERROR: Select an entry first."));
        return;
    }
    const auto answer = QMessageBox::question(this, QStringLiteral("Confirmation Request"),
                                              QStringLiteral("Are you sure you want to delete this entry?"),
                                              QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    QTreeWidget* grid = ScriptGridForPage(MainPageControl->currentWidget());
    // The grid is looked up after the question, from the page in front at that moment.
    if (grid != nullptr && row >= 0 && row < grid->topLevelItemCount())
        delete grid->takeTopLevelItem(row);
}

void TMainForm::StoreScriptEntry(int row, bool add, const TScriptEntryChoice& choice)
{
    QTreeWidget* grid = ScriptGridForPage(MainPageControl->currentWidget());
    if (grid == nullptr)
        return;
    if (add) {
        // A new row's position comes from InsertScriptGridRow, and the cells below are written to
        // that row. A new output entry goes through the single-output rule. An edit keeps the
        // given row.
        row = InsertScriptGridRow(grid, row);
        if (grid == NextGrid_Scripting_Output)
            EnforceSingleOutputScript(grid, row);
    }
    SetScriptGridRowCells(grid, row, choice.id, choice.pickerText, choice.options);
}

QString TMainForm::ScriptGridToText(int kind) const
{
    QTreeWidget* grid = ScriptGridForKind(kind);
    // A kind without a grid is saved as empty text.
    return grid ? ::ScriptGridToText(grid) : QString();
}

void TMainForm::ScriptGridFromText(int kind, const QString& text)
{
    QTreeWidget* grid = ScriptGridForKind(kind);
    if (grid == nullptr)
        return;
    // The flag is set only for the fill and cleared right after, so edits the user makes later
    // still count.
    m_loadingScriptGrid = true;
    ::ScriptGridFromText(grid, text);
    m_loadingScriptGrid = false;
}

void TMainForm::FillScriptTree(int kind, QTreeWidget* picker)
{
    // The tool files are scanned before every fill of the picker, and ScriptIdMap is rebuilt by
    // the fill.
    ScanToolFiles();
    ::FillScriptTree(ToolManager, kind, picker, ScriptIdMap);
}

void TMainForm::LogDuplicateScriptIds()
{
    std::vector<std::string> duplicates;
    // BuildScriptIdIndex gathers one note per duplicate into the vector, and each note is then
    // logged.
    BuildScriptIdIndex(ToolManager, &duplicates);
    for (const std::string& note : duplicates)
        LogMessage(FromStd(note));
}

QTreeWidgetItem* TMainForm::FindScriptTreeNode(const QString& id, QTreeWidget* picker)
{
    return ::FindScriptTreeNode(id.toStdString(), ScriptIdMap, picker);
}

QString TMainForm::ScriptIdOfTool(int toolIndex) const
{
    return FromStd(::ScriptIdOfTool(ScriptIdMap, toolIndex));
}

void TMainForm::NextGrid_Scripting_PreparseCellClick(int row)
{
    SelectedScriptRow = row;
}

void TMainForm::NextGrid_Scripting_PreparseCellDblClick(int row, int column)
{
    SelectedScriptRow = row;
    // A double-click on the enabled column only records the row; any other column opens the entry
    // editor.
    if (column != ScriptColumnEnabled)
        EditScriptEntry(row);
}

void TMainForm::NextGrid_Scripting_PreparseChange()
{
    // The change handlers for all four grids do the same thing: they mark the project modified.
    MarkModified();
}

void TMainForm::NextGrid_Scripting_SearchChange()
{
    MarkModified();
}

void TMainForm::NextGrid_Scripting_PostprocessChange()
{
    MarkModified();
}

void TMainForm::NextGrid_Scripting_OutputChange()
{
    MarkModified();
}

void TMainForm::NxCheckBoxColumn_EnableOutputConfigScriptChange(int row)
{
    // The row whose box changed: a click on a box need not select its row first.
    EnforceSingleOutputScript(NextGrid_Scripting_Output, row);
}

void TMainForm::SciptMenuItem_AddClick()
{
    AddScriptEntry(SelectedScriptRow);
}

void TMainForm::SciptMenuItem_EditClick()
{
    EditScriptEntry(SelectedScriptRow);
}

void TMainForm::SciptMenuItem_DeleteClick()
{
    DeleteScriptEntry(SelectedScriptRow);
}

// ---- Running one script ----

bool TMainForm::RunScriptEntry(int kind, const QString& input, QString& output, const QString& id,
                               const QString& label, const QString& options, const QString& itemArguments)
{
    std::string result;
    // The strings go to the runner as std::string. output is set from the result even when the run
    // fails.
    const bool success = Scripting->Runner().RunScriptEntry(kind, input.toStdString(), result, id.toStdString(),
                                                            label.toStdString(), options.toStdString(),
                                                            itemArguments.toStdString());
    output = FromStd(result);
    return success;
}

QString TMainForm::RunScript(const std::string& program, const std::string& label, const std::string& arguments,
                             const QString& input, QString& output, bool embeddable, const std::string& toolFolder)
{
    std::string result;
    // The runner returns an error text next to the output. output is set from the result whatever
    // that text is.
    const std::string error = Scripting->Runner().RunScript(program, label, arguments, input.toStdString(), result,
                                                            embeddable, toolFolder);
    output = FromStd(result);
    return FromStd(error);
}

bool TMainForm::ShellScript(const std::string& program, const std::string& arguments)
{
    return Scripting->Runner().ShellScript(program, arguments);
}

void TMainForm::TovAppRunnerProcessLineV2(const QByteArray& line)
{
    // Lines reach here through the callback set in SetUpScriptLists.
    Scripting->Runner().TovAppRunnerProcessLineV2(line.toStdString());
}

void TMainForm::TovAppRunnerError(QObject* /*sender*/)
{
    ReportRunnerError();
}

void TMainForm::ReportRunnerError()
{
    Scripting->Runner().ReportRunnerError();
}

QString TMainForm::CapturedOutput() const
{
    return FromStd(Scripting->Runner().CapturedOutput());
}
