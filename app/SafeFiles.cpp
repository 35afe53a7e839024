#include "SafeFiles.h"

#include <cstdio>

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

TFileRead ReadWholeFile(const QString& path)
{
    TFileRead read;
    const QFileInfo info(path);
    read.exists = info.exists();
    // A FIFO would hold the reader in its open and a device such as /dev/zero never
    // ends: only a file (or a link to one) is read, anything else counts as unreadable.
    if (!read.exists || !info.isFile())
        return read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return read;
    read.bytes = file.readAll();
    read.readable = file.error() == QFileDevice::NoError;
    if (!read.readable)
        read.bytes.clear();
    return read;
}

QString SafeWriteSidePath(const QString& path)
{
    return path + QStringLiteral(".saving");
}

namespace {

bool WriteAndSync(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

} // namespace

bool WriteFileSafely(const QString& path, const QByteArray& bytes)
{
    const QString side = SafeWriteSidePath(path);
    // Something other than a file of ours at the side path is not ours to remove: a
    // FIFO there would hold the write in its open, and the write would go through a
    // link into the file it points to.
    if (const QFileInfo sideInfo(side); sideInfo.isSymLink() || (sideInfo.exists() && !sideInfo.isFile()))
        return false;
    const TFileRead check = WriteAndSync(side, bytes) ? ReadWholeFile(side) : TFileRead{};
    if (!check.readable || check.bytes != bytes) {
        QFile::remove(side);
        return false;
    }
    if (std::rename(QFile::encodeName(side).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(side);
        return false;
    }
    return true;
}
