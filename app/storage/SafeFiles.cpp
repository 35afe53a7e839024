#include "SafeFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

TFileRead ReadWholeFile(const QString& path)
{
    TFileRead read;
    const QFileInfo info(path);
    read.exists = info.exists();
    if (!read.exists)
        return read;
    // A FIFO would hold the reader in its open and a device such as /dev/zero never
    // ends: only a file (or a link to one) is read, anything else counts as unreadable.
    if (!info.isFile()) {
        read.reason = info.isDir() ? qt_error_string(EISDIR) : QStringLiteral("Not a regular file");
        return read;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.reason = file.errorString();
        return read;
    }
    read.bytes = file.readAll();
    read.readable = file.error() == QFileDevice::NoError;
    if (!read.readable) {
        read.reason = file.errorString();
        read.bytes.clear();
    }
    return read;
}

QString FileNameWithEnding(const QString& name, const QString& ending)
{
    const qsizetype room = std::max<qsizetype>(MostFileNameBytes - QFile::encodeName(ending).size(), 0);
    const QByteArray bytes = QFile::encodeName(name);
    if (bytes.size() <= room)
        return name + ending;
    // File names are UTF-8: the cut goes back to the first byte of a character.
    qsizetype cut = room;
    while (cut > 0 && (static_cast<unsigned char>(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    return QFile::decodeName(bytes.left(cut)) + ending;
}

QString SafeWriteSidePath(const QString& path)
{
    // A file whose name is near the longest there is can still be written. Two such
    // files of one folder may share a side name: each write moves or removes its
    // side file before the next one starts.
    const QFileInfo file(path);
    const QString folder = path.left(path.size() - file.fileName().size());
    return folder + FileNameWithEnding(file.fileName(), QStringLiteral(".saving"));
}

QString FileFailure(const QString& path, const QString& reason)
{
    return path + QStringLiteral(": ") + reason;
}

TFileWrite BothWritten(const TFileWrite& first, const TFileWrite& second)
{
    return {first.written && second.written, FailureList({first.reason, second.reason})};
}

QString FailureList(const QStringList& reasons)
{
    QStringList given = reasons;
    given.removeAll(QString());
    return given.join(QStringLiteral(". "));
}

namespace {

int (*SyncCall)(int handle) = ::fsync;

TFileWrite Failed(const QString& reason)
{
    return {false, reason};
}

// A link at the side path would take the write into the file it points to, and a FIFO
// there would hold it in its open: only a plain file is the side file of ours.
bool IsForeignSideFile(const QFileInfo& side)
{
    return side.isSymLink() || (side.exists() && !side.isFile());
}

// Every byte, however many calls it takes; the system's reason when a call fails.
TFileWrite WriteAll(int handle, const QByteArray& bytes)
{
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(handle, next, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return Failed(qt_error_string(written < 0 ? errno : EIO));
        next += written;
        left -= written;
    }
    return {true, QString()};
}

// The bytes reach the disk before the file is moved over the old one: otherwise a
// power cut after the move can leave the new name on an empty file.
TFileWrite WriteAndSync(const QString& path, const QByteArray& bytes)
{
    // Made new: whatever came to stand at the name since it was looked at is refused,
    // not written through.
    const int handle = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle < 0)
        return Failed(qt_error_string(errno));
    TFileWrite written = WriteAll(handle, bytes);
    if (written && SyncCall(handle) != 0)
        written = Failed(qt_error_string(errno));
    // Some file systems report a failed write only when the file is closed.
    if (::close(handle) != 0 && written && errno != EINTR)
        written = Failed(qt_error_string(errno));
    return written;
}

// The move is an entry in the folder, which reaches the disk with the folder only.
TFileWrite SyncFolderOf(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int handle = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) {
        // A folder that may be written but not listed cannot be opened to be synced;
        // the move itself went through.
        if (errno == EACCES)
            return {true, QString()};
        return Failed(qt_error_string(errno));
    }
    const bool synced = SyncCall(handle) == 0;
    const int error = errno;
    ::close(handle);
    // Some file systems cannot sync a folder at all: the move is all they offer.
    if (!synced && error != EINVAL)
        return Failed(qt_error_string(error));
    return {true, QString()};
}

TFileWrite WriteCheckAndMove(const QString& side, const QString& path, const QByteArray& bytes)
{
    if (TFileWrite written = WriteAndSync(side, bytes); !written)
        return written;
    const TFileRead check = ReadWholeFile(side);
    // Something else may remove the file between the write and the check; a read
    // finds no reason in a file that is not there.
    if (!check.exists)
        return Failed(side + QStringLiteral(" was removed before it was read back"));
    if (!check.readable)
        return Failed(check.reason);
    if (check.bytes != bytes)
        return Failed(QStringLiteral("The written file reads back differently"));
    if (std::rename(QFile::encodeName(side).constData(), QFile::encodeName(path).constData()) != 0)
        return Failed(qt_error_string(errno));
    return {true, QString()};
}

} // namespace

void OverrideSyncForTesting(int (*sync)(int handle))
{
    SyncCall = sync != nullptr ? sync : ::fsync;
}

void RemoveLeftoverSideFile(const QString& path)
{
    const QString side = SafeWriteSidePath(path);
    if (const QFileInfo info(side); !info.isSymLink() && info.isFile())
        QFile::remove(side);
}

void RemoveLeftoverSideFiles(const QString& folder)
{
    const QDir::Filters plainFiles = QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::CaseSensitive;
    for (const QFileInfo& side : QDir(folder).entryInfoList({QStringLiteral("*.saving")}, plainFiles))
        QFile::remove(side.filePath());
}

TFileWrite WriteFileSafely(const QString& path, const QByteArray& bytes)
{
    const QString side = SafeWriteSidePath(path);
    const QFileInfo sideInfo(side);
    // Something other than a file of ours at the side path is not ours to remove.
    if (IsForeignSideFile(sideInfo))
        return Failed(side + QStringLiteral(" is in the way and is no plain file"));
    // A side file left by a write that was cut off holds nothing anybody needs.
    if (sideInfo.exists()) {
        QFile leftover(side);
        if (!leftover.remove())
            return Failed(leftover.errorString());
    }
    const TFileWrite moved = WriteCheckAndMove(side, path, bytes);
    if (!moved) {
        // The side file goes with the failed write; a link or anything else that
        // came to stand there is not ours.
        if (const QFileInfo after(side); !IsForeignSideFile(after) && after.isFile())
            QFile::remove(side);
        return moved;
    }
    return SyncFolderOf(path);
}
