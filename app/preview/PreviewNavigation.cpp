/*
 * Decides where the preview may go. PreviewNavigationDecision sorts the address text into load or
 * open outside. FollowPreviewNavigation adds two checks to it: a local file loads only when it is
 * the preview's own page, and MayOpenOutside filters which addresses reach the caller's callback.
 */
#include "PreviewNavigation.h"

#include <QDir>
#include <QUrl>

TPreviewNavigation PreviewNavigationDecision(const QString& address)
{
    if (address.startsWith(QLatin1String("file://")))
        return TPreviewNavigation::Allow;
    const qsizetype drivePathAt = address.indexOf(QLatin1String(":\\"));
    // For "C:\out.html" the ":\" is at index 1, so it loads; one whose first ":\" lies past index
    // 8 opens outside.
    if (drivePathAt >= 0 && drivePathAt <= 8)
        return TPreviewNavigation::Allow;
    if (address == QLatin1String("about:blank"))
        return TPreviewNavigation::Allow;
    return TPreviewNavigation::OpenOutside;
}

bool MayOpenOutside(const QUrl& address)
{
    const QString scheme = address.scheme().toLower();
    return address.isValid()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"));
}

bool IsOtherLocalFile(const QUrl& address, const QUrl& ownPage)
{
    // Compared as paths: the engine may spell the same file's address differently.
    return address.isLocalFile()
           && QDir::cleanPath(address.toLocalFile()) != QDir::cleanPath(ownPage.toLocalFile());
}

bool FollowPreviewNavigation(const QUrl& address, bool userFollowsIt, const QUrl& ownPage,
                             const std::function<void(const QUrl& address)>& openOutside)
{
    if (PreviewNavigationDecision(address.toString()) == TPreviewNavigation::Allow)
        return !IsOtherLocalFile(address, ownPage);
    if (userFollowsIt && MayOpenOutside(address) && openOutside)
        openOutside(address);
    return false;
}
