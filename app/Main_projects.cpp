// Projects of the main window: the File menu, the unsaved-changes prompt, saving with
// a backup, loading projects, templates and imposed-settings files, and the recent
// project files.

#include "MainFormUnit.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QTreeWidget>

#include "AdvMemo.h"
#include "FormControls.h"
#include "HtmlCellDelegate.h"
#include "Main_clientsave.h"
#include "MessageBoxes.h"
#include "ProjectFiles.h"
#include "RecentFiles.h"
#include "SafeFiles.h"
#include "ScriptKinds.h"

namespace {

// The lists go in before the threshold, in the order of the pipeline.
constexpr int ScriptKindsInLoadOrder[] = {ScriptKindPreprocess, ScriptKindSearch, ScriptKindPostprocess,
                                          ScriptKindOutput};

QString FromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// ---- File menu ----

void TMainForm::BuildFileMenu()
{
    NewClientAccountItem = Named(FileMenu->addAction(QStringLiteral("&New Project (Clear main form to defaults)")),
                                 "NewClientAccountItem");
    LoadClientAccountItem = Named(FileMenu->addAction(QStringLiteral("&Load Project..")), "LoadClientAccountItem");
    SaveClientAccountItem = Named(FileMenu->addAction(QStringLiteral("&Save Project")), "SaveClientAccountItem");
    SaveClientAccountItem->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    SaveClientAccountAsItem =
        Named(FileMenu->addAction(QStringLiteral("Save Project As..")), "SaveClientAccountAsItem");
    // The recent files go between "Save Project As.." and "E&xit". Their hint, the
    // full path, shows at the entry the user points at: the status bar is far from the
    // menu, and its text panel leaves no room for a menu's status tip. The other items
    // have no tip of their own, so they show none.
    FileMenu->setToolTipsVisible(true);
}

void TMainForm::ConnectFileMenu()
{
    connect(NewClientAccountItem, &QAction::triggered, this, &TMainForm::NewClientAccountItemClick);
    connect(LoadClientAccountItem, &QAction::triggered, this, &TMainForm::LoadClientAccountItemClick);
    connect(SaveClientAccountItem, &QAction::triggered, this, &TMainForm::SaveClientAccountItemClick);
    connect(SaveClientAccountAsItem, &QAction::triggered, this, &TMainForm::SaveClientAccountAsItemClick);
}

void TMainForm::NewClientAccountItemClick()
{
    if (AskSaveChanges(true))
        NewProject();
}

void TMainForm::LoadClientAccountItemClick()
{
    if (AskSaveChanges(true))
        OpenProjectDialog();
}

void TMainForm::SaveClientAccountItemClick()
{
    SaveProject(CurrentProjectFile, false);
}

void TMainForm::SaveClientAccountAsItemClick()
{
    SaveProject(CurrentProjectFile, true);
}

void TMainForm::MRUFilesClick(const QString& path)
{
    if (AskSaveChanges(true))
        LoadProject(path);
}

// ---- Recent files ----

void TMainForm::AddRecentFile(const QString& path)
{
    SetRecentProjectFiles(WithRecentFile(RecentProjectFiles(), path));
}

void TMainForm::RebuildRecentFilesMenu()
{
    qDeleteAll(MRUFilesItems);
    MRUFilesItems.clear();
    const QStringList files = RecentProjectFiles();
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files.at(i);
        auto* item = new QAction(RecentFileCaption(i + 1, path), FileMenu);
        item->setObjectName(QStringLiteral("MRUFilesItem%1").arg(i + 1));
        item->setStatusTip(RecentFileHint(path));
        // A path is shown as it is, never read as markup, and on one line.
        item->setToolTip(PlainToolTip(RecentFileHint(path), TTipLines::OneLine));
        connect(item, &QAction::triggered, this, [this, path] { MRUFilesClick(path); });
        FileMenu->insertAction(ExitItem, item);
        MRUFilesItems << item;
    }
}

// ---- Asking and saving ----

bool TMainForm::AskSaveChanges(bool ask)
{
    if (!ModifiedFlag)
        return true;
    if (ask) {
        const QMessageBox::StandardButton answer =
            AskQuestion(this, UnsavedChangesCaption(), UnsavedChangesQuestion(),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer == QMessageBox::No) {
            if (!CurrentProjectFile.isEmpty())
                LogMessage(DeclinedSaveLogLine(CurrentProjectFile));
            return true;
        }
        if (answer != QMessageBox::Yes)
            return false;
    } else if (CurrentProjectFile.isEmpty()) {
        // The session is ending and nobody is there to answer a save dialog: the
        // settings keep the lists and the companion files of the settings the texts.
        return true;
    }
    return SaveProject(CurrentProjectFile, false);
}

bool TMainForm::SaveProject(const QString& fileName, bool saveAs)
{
    QString path = fileName;
    if (path.isEmpty() || saveAs) {
        const std::optional<QString> chosen =
            RunProjectFileDialog(QFileDialog::AcceptSave, ProjectSaveDialogStart(fileName, ProjectDataFolder));
        if (!chosen)
            return false;
        path = *chosen;
    }
    // Companion files written after a failed save would no longer match the project
    // file on disk, so they are written only with it.
    if (!WriteProjectFile(path))
        return false;
    if (const TFileWrite companions = WriteCompanionFiles(path); !companions) {
        const QString failure = ProjectSaveError(path, companions.reason);
        ShowProjectError(failure);
        LogMessage(failure);
        SetModified(true);
        return false;
    }
    return true;
}

bool TMainForm::WriteProjectFile(const QString& path)
{
    TFileWrite written = BackupProjectFile(path, BackupFolder);
    if (written)
        written = WriteFileSafely(path, QByteArray::fromStdString(CollectProjectKeys().ToXml()));
    if (!written) {
        const QString failure = ProjectSaveError(path, written.reason);
        ShowProjectError(failure);
        LogMessage(failure);
        return false;
    }
    SetProjectFile(path);
    AddRecentFile(path);
    SetModified(false);
    UpdateTitle();
    UpdateModifiedPanel();
    SetStatus(QStringLiteral("Saved ") + path);
    LogMessage(QStringLiteral("Saved ") + path);
    return true;
}

TFileWrite TMainForm::BackupProjectFile(const QString& path, const QString& backupFolder)
{
    return BackupProjectCopy(path, backupFolder, QDateTime::currentDateTime());
}

const TProjectStore& TMainForm::CollectProjectKeys()
{
    ProjectStore.SetValue(ProjectSection, ThresholdKey, acEditScoreThreshold->text().toStdString());
    for (int kind : ScriptKindsInLoadOrder)
        ProjectStore.SetValue(ProjectSection, ScriptPropertyNameForKind(kind), ScriptGridToText(kind).toStdString());
    return ProjectStore;
}

// ---- Loading ----

bool TMainForm::OpenProjectDialog()
{
    const std::optional<QString> chosen =
        RunProjectFileDialog(QFileDialog::AcceptOpen, ProjectOpenDialogStart(ProjectDataFolder));
    return chosen && LoadProject(*chosen);
}

bool TMainForm::LoadProject(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        ShowProjectError(ProjectFileError(path, QStringLiteral("found")));
        return false;
    }
    // The whole file is read and parsed, and its companions found readable, before
    // any control changes, so a project that cannot be loaded leaves the open one as
    // it was.
    TProjectStore loaded;
    const TCompanionReads companions = ReadCompanions(path);
    if (const QString failure = ReadProjectKeys(path, ReadWholeFile(path), companions, loaded); !failure.isEmpty()) {
        ShowProjectError(ProjectLoadError(path, failure));
        return false;
    }
    const TProjectFileKind kind = ProjectFileKindOf(path);
    const QString keptInput = AdvMemoInput->SourceText();
    if (kind != TProjectFileKind::ImposedSettings)
        ClearProjectData();
    ProjectStore = std::move(loaded);
    ApplyProjectKeys();
    ShowCompanionReads(path, companions);

    switch (kind) {
    case TProjectFileKind::ImposedSettings:
        AdvMemoInput->setPlainText(keptInput);
        UpdateTitle();
        SetStatus(QStringLiteral("Imposed settings file ") + path);
        SetModified(true);
        UpdateModifiedPanel();
        AddRecentFile(path);
        break;
    case TProjectFileKind::Template:
        ResetProjectState(false, QFileInfo(path).fileName());
        break;
    case TProjectFileKind::Project:
        SetProjectFile(path);
        AddRecentFile(path);
        UpdateTitle();
        SetStatus(QStringLiteral("Loaded ") + path);
        SetModified(false);
        UpdateModifiedPanel();
        break;
    }
    ShowMainPage(TabSheetInput, false);
    return true;
}

void TMainForm::ApplyProjectKeys()
{
    // A key missing from the file leaves its control as it is.
    for (int kind : ScriptKindsInLoadOrder) {
        if (const std::string* list = ProjectStore.Value(ProjectSection, ScriptPropertyNameForKind(kind)))
            ScriptGridFromText(kind, FromStd(*list));
    }
    // A number reaches the box as its decimal text, and the stored text counts as a
    // number only when it is that text: so the text goes in as it was stored.
    if (const std::string* threshold = ProjectStore.Value(ProjectSection, ThresholdKey))
        acEditScoreThreshold->setText(FromStd(*threshold));
}

// ---- New projects ----

QString TMainForm::NewProjectTemplateFile() const
{
    return ProjectDataFolder + QLatin1Char('/') + NewProjectTemplateName + ProjectExtension;
}

bool TMainForm::NewProject()
{
    ClearProjectData();
    const QString templateFile = NewProjectTemplateFile();
    if (QFileInfo(templateFile).isFile() && LoadProject(templateFile))
        return true;
    ResetProjectState(true, QString());
    return false;
}

void TMainForm::ResetProjectState(bool clear, const QString& templateName)
{
    if (clear)
        ClearProjectData();
    SetProjectFile(QString());
    SetModified(false);
    UpdateTitle();
    UpdateModifiedPanel();
    const QString status = QStringLiteral("New ") + ProjectWord + QStringLiteral(" file");
    SetStatus(templateName.isEmpty() ? status + QLatin1Char('.') : status + QStringLiteral(" from template ") + templateName);
}

void TMainForm::ClearProjectData()
{
    NextGrid_ParsedInput->clear();
    ParsedInputText.clear();
    ResultReview.SetResults({});
    AdvMemoInput->clear();
}

// ---- Messages and dialogs ----

void TMainForm::ShowProjectError(const QString& text)
{
    // A box would hold up the end of the session; a failed save is in the operations log.
    if (SessionEndingFlag)
        return;
    ShowPlainMessage(this, ProductName, text);
}

std::optional<QString> TMainForm::RunProjectFileDialog(int acceptMode, const TProjectDialogStart& start)
{
    QFileDialog dialog(this, start.Title, start.Folder, ProjectFileFilter());
    dialog.setObjectName(QStringLiteral("ProjectFileDialog"));
    dialog.setAcceptMode(static_cast<QFileDialog::AcceptMode>(acceptMode));
    dialog.setFileMode(acceptMode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(ProjectExtension.mid(1));
    dialog.setSizeGripEnabled(true);
    if (!start.ProposedName.isEmpty())
        dialog.selectFile(start.ProposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
