/*
 * Keeps the File menu's recent-project list and builds its menu texts.
 */
#include "RecentFiles.h"

#include <QFileInfo>

QStringList WithRecentFile(const QStringList& files, const QString& path)
{
    QStringList result{path};
    for (const QString& file : files) {
        // path takes one slot, so at most eight others follow. Repeats among the others that
        // differ from path are kept as they are.
        if (result.size() >= RecentFilesMax)
            break;
        if (file.compare(path, Qt::CaseInsensitive) != 0)
            result << file;
    }
    return result;
}

QString RecentFileCaption(int position, const QString& path)
{
    QString name = QFileInfo(path).fileName();
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QStringLiteral("&") + QString::number(position) + QLatin1Char(' ') + name;
}

QString RecentFileHint(const QString& path)
{
    return QStringLiteral("Open ") + path;
}
