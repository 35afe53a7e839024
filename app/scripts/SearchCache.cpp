/*
 * Turns the cache folder into the texts the settings page shows and runs the two actions on it.
 * Every helper passes the same "*.cachedfetch" mask, so counting, sizing and deleting all see one
 * set of files.
 */
#include "SearchCache.h"

#include "DesktopOpener.h"
#include "Kvutils_commandparse.h"
#include "Tfieldfile.h"

namespace {

const std::string kCacheFileMask = "*.cachedfetch";

} // namespace

QString CacheAgeText(const QString& cacheAgeBoxText)
{
    // An empty box gives "0"; any other text, even blanks, is passed on unchanged.
    return cacheAgeBoxText.isEmpty() ? QStringLiteral("0") : cacheAgeBoxText;
}

QString CacheStatusText(const QString& cacheFolder)
{
    int fileCount = 0;
    int folderCount = 0;
    const double bytes = FolderSize(cacheFolder.toStdString(), kCacheFileMask, false, fileCount, folderCount);
    return QStringLiteral(" - Currently ") + QString::number(fileCount) + QStringLiteral(" files")
        + QString::fromStdString(FormatByteSize(bytes)) + QStringLiteral(" ");
}

QString CacheGroupCaption(const QString& cacheFolder)
{
    return QStringLiteral(" Cache Settings") + CacheStatusText(cacheFolder) + QStringLiteral(" ");
}

void ClearCache(const QString& cacheFolder)
{
    int attempts = 0;
    DeleteFilesRecursive(cacheFolder.toStdString(), kCacheFileMask, false, attempts);
}

void BrowseCache(const QString& cacheFolder)
{
    OpenOnDesktop(cacheFolder);
}
