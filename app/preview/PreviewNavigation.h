#pragma once

// Where the output preview may go. The preview shows the program's own temporary
// HTML file; every other address the user follows opens outside the program.

#include <functional>

#include <QString>

class QUrl;

enum class TPreviewNavigation {
    Allow,        // the preview loads it
    OpenOutside,  // the preview keeps its page; the address goes to the desktop
};

// Allowed: "file://" addresses, "about:blank" and drive-style paths whose first ":\"
// starts within the first nine characters. Everything else opens outside.
TPreviewNavigation PreviewNavigationDecision(const QString& address);

// Only web and mail addresses are handed to the desktop; anything else that came
// from a page (javascript:, data:, file:, custom schemes) is dropped.
bool MayOpenOutside(const QUrl& address);

// True for a local file other than the preview's own page (its fragment aside).
bool IsOtherLocalFile(const QUrl& address, const QUrl& ownPage);

// The preview's decision for one address: true when the preview loads it. A web or
// mail address that the user follows in the page (a click, not a frame or the
// page's own refresh) is handed to openOutside instead; anything else that points
// elsewhere stays where it is. Of the local files only
// the preview's own page loads: the output comes from outside, and a link or refresh
// in it must not show the user's other files.
bool FollowPreviewNavigation(const QUrl& address, bool userFollowsIt, const QUrl& ownPage,
                             const std::function<void(const QUrl& address)>& openOutside);
