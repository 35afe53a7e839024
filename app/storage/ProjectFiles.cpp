/*
 * Sorts project files by their name prefix, names and writes the timestamped backup taken before a
 * save, builds the dialog and message texts, and loads a project's keys from bytes already read.
 * BackupProjectCopy reads the old file whole and hands it to WriteFileSafely under
 * BackupFileName's name. ReadProjectKeys reports one failure, checked in the order project file,
 * XML, companions.
 */
#include "ProjectFiles.h"

#include <cstddef>
#include <string>
#include <string_view>

#include <QFileInfo>

TProjectFileKind ProjectFileKindOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Matching is with case, so "settings1.mvqproject" in lower case is an ordinary project.
    if (name.startsWith(NewProjectTemplateName, Qt::CaseSensitive))
        return TProjectFileKind::Template;
    if (name.startsWith(ImposedSettingsPrefix, Qt::CaseSensitive))
        return TProjectFileKind::ImposedSettings;
    return TProjectFileKind::Project;
}

QString BackupFileName(const QString& path, const QString& backupFolder, const QDateTime& now)
{
    // The stamp has second precision: "x.mvqproject" becomes "x.mvqproject.<14 digits>.bak", so
    // two backups within one second share a name.
    const QString ending =
        QLatin1Char('.') + now.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".bak");
    // Without the cut a project with a long name could be saved once and never again:
    // every later save would fail at its backup.
    return backupFolder + QLatin1Char('/') + FileNameWithEnding(QFileInfo(path).fileName(), ending);
}

TFileWrite BackupProjectCopy(const QString& path, const QString& backupFolder, const QDateTime& now)
{
    // A missing path, or a folder, counts as written with no reason: there is nothing to back up
    // on a first save.
    if (!QFileInfo(path).isFile())
        return {true, QString()};
    const TFileRead read = ReadWholeFile(path);
    if (!read.readable)
        return {false, FileFailure(path, read.reason)};
    const QString backup = BackupFileName(path, backupFolder, now);
    TFileWrite written = WriteFileSafely(backup, read.bytes);
    // WriteFileSafely's reason gets the backup's path in front, so the message tells the backup
    // apart from the project.
    if (!written)
        written.reason = FileFailure(backup, written.reason);
    return written;
}

TProjectDialogStart ProjectSaveDialogStart(const QString& fileName, const QString& projectDataFolder)
{
    // An empty name means an unsaved project: no name is proposed and the title has no "As..".
    if (fileName.isEmpty())
        return {QStringLiteral("Save ") + ProjectWord + QStringLiteral(" Data File"), projectDataFolder, QString()};
    const QFileInfo file(fileName);
    return {QStringLiteral("Save ") + ProjectWord + QStringLiteral(" Data File As.."), file.absolutePath(),
            file.fileName()};
}

TProjectDialogStart ProjectOpenDialogStart(const QString& projectDataFolder)
{
    return {QStringLiteral("Load ") + ProjectWord + QStringLiteral(" File"), projectDataFolder, QString()};
}

QString ProjectFileFilter()
{
    // "*.*" means every file, as "*" does here.
    return ProjectWord + QStringLiteral(" Files (*") + ProjectExtension + QStringLiteral(");;All Files (*)");
}

QString UnsavedChangesCaption()
{
    return QStringLiteral("ATTENTION: Unsaved Changes");
}

QString UnsavedChangesQuestion()
{
    return QStringLiteral("You have made unsaved changes to the current ") + ProjectWord +
           QStringLiteral(" file.\r\n\r\nSave the current ") + ProjectWord + QStringLiteral(" file first?");
}

QString DeclinedSaveLogLine(const QString& projectFile)
{
    return QStringLiteral("WARNING: User chose not to save changes to ") + ProjectWord + QStringLiteral(" file (") +
           projectFile + QStringLiteral(").");
}

QString ProjectFileError(const QString& path, const QString& failure)
{
    return QStringLiteral("ERROR: ") + ProjectWord + QStringLiteral(" File (") + path + QStringLiteral(") could not be ") +
           failure + QLatin1Char('.');
}

namespace {

QString WithReason(const QString& failure, const QString& reason)
{
    // An empty reason adds no trailing blank, so "... could not be saved." stays as it is.
    return reason.isEmpty() ? failure : failure + QLatin1Char(' ') + reason;
}

} // namespace

QString ProjectSaveError(const QString& path, const QString& reason)
{
    return WithReason(ProjectFileError(path, QStringLiteral("saved")), reason);
}

QString ProjectLoadError(const QString& path, const QString& reason)
{
    return WithReason(ProjectFileError(path, QStringLiteral("loaded")), reason);
}

QString ReadProjectKeys(const QString& path, const TFileRead& read, const TCompanionReads& companions,
                        TProjectStore& store)
{
    // An unreadable project file is reported before anything is parsed; the companions' state is
    // then not looked at.
    if (!read.readable)
        return FileFailure(path, read.reason);
    // Read in place: the file's bytes and the store are all the load holds.
    const std::string_view bytes(read.bytes.constData(), static_cast<std::size_t>(read.bytes.size()));
    if (const std::string error = store.ReadXml(bytes); !error.empty())
        return FileFailure(path, QString::fromStdString(error));
    // Reached only when the XML was read, so the store already holds the keys even when a
    // companion failure is returned.
    return CompanionReadFailure(path, companions);
}
