#pragma once

// Reading and writing the files that keep the user's settings and work, so that no
// failure costs what is already on disk. Needs no window.

#include <QByteArray>
#include <QString>

struct TFileRead {
    bool exists = false;    // something is at the path
    bool readable = false;  // and all of it was read
    QByteArray bytes;
    // True when the path holds something the caller could not read: it must not be
    // written over, or the work in it would be lost.
    bool Unreadable() const { return exists && !readable; }
};

// The whole file, however long; something at the path that is no file (a folder, a
// FIFO, a device) is unreadable.
TFileRead ReadWholeFile(const QString& path);

// Writes the bytes beside the file first, reads them back and only then moves them
// over the file, so a failed or partial write leaves the old file whole. True when
// the file at path now holds exactly these bytes.
bool WriteFileSafely(const QString& path, const QByteArray& bytes);

// The name of the file that WriteFileSafely writes before the move.
QString SafeWriteSidePath(const QString& path);
