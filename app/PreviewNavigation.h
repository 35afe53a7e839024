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

// The preview's decision for one address: true when the preview loads it. A web or
// mail address that the page itself would go to is handed to openOutside instead; a
// frame inside the output that points elsewhere stays empty.
bool FollowPreviewNavigation(const QUrl& address, bool isMainFrame,
                             const std::function<void(const QUrl& address)>& openOutside);
