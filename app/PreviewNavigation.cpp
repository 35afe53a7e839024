/*
 * Decides which preview addresses the page may load itself and which web or mail addresses may be
 * handed to the desktop.
 */
#include "PreviewNavigation.h"

#include <QUrl>

TPreviewNavigation PreviewNavigationDecision(const QString& address)
{
    if (address.startsWith(QLatin1String("file://")))
        return TPreviewNavigation::Allow;
    const qsizetype drivePathAt = address.indexOf(QLatin1String(":\\"));
    // "C:\out.html" finds ":\" at index 1 and is allowed; a first ":\" at index 9 or later is not.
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
