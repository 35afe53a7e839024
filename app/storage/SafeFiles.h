#pragma once

// Reading and writing the files that keep the user's settings and work, so that no
// failure costs what is already on disk. Needs no window.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TFileRead {
    bool exists = false;    // something is at the path
    bool readable = false;  // and all of it was read
    QByteArray bytes;
    // Why something that exists could not be read, in the system's words.
    QString reason;
    // True when the path holds something the caller could not read: it must not be
    // written over, or the work in it would be lost.
    bool Unreadable() const { return exists && !readable; }
};

// The whole file, however long; something at the path that is no file (a folder, a
// FIFO, a device) is unreadable.
TFileRead ReadWholeFile(const QString& path);

struct TFileWrite {
    bool written = false;
    // Why the write failed, in the system's words ("No space left on device").
    QString reason;
    explicit operator bool() const { return written; }
};

// Writes the bytes beside the file first, syncs them to the disk, reads them back and
// only then moves them over the file, then syncs the folder, so a failed or partial
// write, a crash or a power cut leaves either the old file or the new one whole.
// Written when the file at path now holds exactly these bytes; a failed write leaves
// nothing beside the file.
TFileWrite WriteFileSafely(const QString& path, const QByteArray& bytes);

// The name of the file that WriteFileSafely writes before the move: the path +
// ".saving", the file's name shortened when that would not fit.
QString SafeWriteSidePath(const QString& path);

// The longest file name, in bytes, that Linux file systems take.
inline constexpr qsizetype MostFileNameBytes = 255;
// A file name made of name and ending that fits in MostFileNameBytes: name loses as
// many whole characters at its end as it takes.
QString FileNameWithEnding(const QString& name, const QString& ending);

// Removes the side file that a write cut off by a crash or a kill left beside path.
// Only a plain file is removed: a link there is not followed, and nothing else is
// touched.
void RemoveLeftoverSideFile(const QString& path);

// Tests put a stand-in for fsync here, to see what is synced when and to make a sync
// fail; null puts fsync back.
void OverrideSyncForTesting(int (*sync)(int handle));

// The same for a folder of the program's own (the backups): every plain file there
// whose name ends in ".saving" goes.
void RemoveLeftoverSideFiles(const QString& folder);

// "<file>: <reason>", how a message names a file that failed and why.
QString FileFailure(const QString& path, const QString& reason);

// Written when both are; the reasons of both, one after the other.
TFileWrite BothWritten(const TFileWrite& first, const TFileWrite& second);

// The reasons that are not empty, one after the other, as a message lists them.
QString FailureList(const QStringList& reasons);
