#pragma once

// The files of a project on disk and the rules about their names: the two special
// name prefixes, the timestamped backup, the companion names, the file dialogs' texts.
// Needs no window.

#include <QDateTime>
#include <QString>

#include "CompanionFiles.h"
#include "ProjectStore.h"
#include "SafeFiles.h"

inline const QString ProjectWord = QStringLiteral("Project");
inline const QString ProjectExtension = QStringLiteral(".mvqproject");
inline const QString NewProjectTemplateName = QStringLiteral("NewProjectTemplate");
inline const QString ImposedSettingsPrefix = QStringLiteral("Settings");
// The section of the project store that holds the main window's keys.
inline const char* const ProjectSection = "ClientData";
inline const char* const ThresholdKey = "acEditScoreThreshold.Text";

enum class TProjectFileKind {
    Project,          // an ordinary project: it becomes the current project file
    Template,         // "NewProjectTemplate...": loaded into a new, unnamed project
    ImposedSettings,  // "Settings...": lists, threshold and overrides only
};

// Decided by the file name without its folder, with case.
TProjectFileKind ProjectFileKindOf(const QString& path);

// backupFolder + "/" + the file's name + "." + yyyymmddhhnnss + ".bak". A name that
// would pass what a file system takes (255 bytes) loses the end of the file's name,
// whole characters at a time, and keeps the timestamp and ".bak".
QString BackupFileName(const QString& path, const QString& backupFolder, const QDateTime& now);

// Copies the file at path to its backup name, replacing a backup of the same second.
// Written when there is no file at path or the copy is complete; the file itself is
// never moved, so a failed save still leaves it in place. The reason of a failure
// names the file that failed.
TFileWrite BackupProjectCopy(const QString& path, const QString& backupFolder, const QDateTime& now);

// What the save and open dialogs start with.
struct TProjectDialogStart {
    QString Title;
    QString Folder;
    QString ProposedName;
};
// The save dialog: a new file in the project data folder, or "As.." in the folder of
// the current file with its name proposed.
TProjectDialogStart ProjectSaveDialogStart(const QString& fileName, const QString& projectDataFolder);
TProjectDialogStart ProjectOpenDialogStart(const QString& projectDataFolder);
// Project files first, then every file.
QString ProjectFileFilter();

// The texts of the unsaved-changes prompt and of the project messages.
QString UnsavedChangesCaption();
QString UnsavedChangesQuestion();
QString DeclinedSaveLogLine(const QString& projectFile);
QString ProjectFileError(const QString& path, const QString& failure);  // failure: "found", "loaded", "saved"
// "... could not be saved." with the system's reason after it.
QString ProjectSaveError(const QString& path, const QString& reason);
// "... could not be loaded." with the file that failed and why after it.
QString ProjectLoadError(const QString& path, const QString& reason);

// Reads the keys of the project file at path, whose bytes are read, into store. Why
// the project cannot be loaded, with the file that failed named ("<file>: <reason>"):
// the project file unreadable or malformed, or a companion there but unreadable;
// empty when it can be.
QString ReadProjectKeys(const QString& path, const TFileRead& read, const TCompanionReads& companions,
                        TProjectStore& store);
