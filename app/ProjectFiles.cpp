/*
 * Names, backs up, reads and writes project files, and builds the dialog titles, filters and
 * messages that speak of them. Writes go through QSaveFile, so the target is replaced only after a
 * complete write. A backup is a byte copy, read whole and written that way into the backup folder
 * under a name stamped with the time.
 */
#include "ProjectFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

TProjectFileKind ProjectFileKindOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // The template prefix is checked first, so a name that matches both prefixes counts as a
    // template.
    if (name.startsWith(NewProjectTemplateName, Qt::CaseSensitive))
        return TProjectFileKind::Template;
    if (name.startsWith(ImposedSettingsPrefix, Qt::CaseSensitive))
        return TProjectFileKind::ImposedSettings;
    return TProjectFileKind::Project;
}

QString BackupFileName(const QString& path, const QString& backupFolder, const QDateTime& now)
{
    // The name is the file's own name, a dot, fourteen digits from year down to second, then
    // ".bak"; two backups made in the same second share a name, and the second replaces the first.
    return backupFolder + QLatin1Char('/') + QFileInfo(path).fileName() + QLatin1Char('.') +
           now.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".bak");
}

bool BackupProjectCopy(const QString& path, const QString& backupFolder, const QDateTime& now)
{
    // No file yet means nothing to lose, so the backup counts as done.
    if (!QFileInfo(path).isFile())
        return true;
    QByteArray bytes;
    return ReadWholeFile(path, bytes) && WriteFileReplacing(BackupFileName(path, backupFolder, now), bytes);
}

bool WriteFileReplacing(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        // Discards the temporary file, leaving whatever was at path untouched.
        file.cancelWriting();
        return false;
    }
    // commit() flushes, closes and checks before it renames over path.
    return file.commit();
}

bool ReadWholeFile(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    // readAll reports no failure itself; the error state tells a partial read from a whole one.
    return file.error() == QFileDevice::NoError;
}

TProjectDialogSpec ProjectSaveDialogSpec(const QString& fileName, const QString& projectDataFolder)
{
    // With no file yet the dialog opens in the project data folder with no name filled in;
    // otherwise it opens beside the current file with that file's name.
    if (fileName.isEmpty())
        return {QStringLiteral("Save ") + ProjectWord + QStringLiteral(" Data File"), projectDataFolder, QString()};
    const QFileInfo file(fileName);
    return {QStringLiteral("Save ") + ProjectWord + QStringLiteral(" Data File As.."), file.absolutePath(),
            file.fileName()};
}

TProjectDialogSpec ProjectOpenDialogSpec(const QString& projectDataFolder)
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
