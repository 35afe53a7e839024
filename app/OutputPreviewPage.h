#pragma once

// The page behind the output preview. It runs no JavaScript, its local content
// reaches neither remote nor other local files, and it keeps to the program's own
// preview file: any other address the user follows is handed to the desktop, and
// only when it is a web or mail address.

#include <functional>

#include <QUrl>
#include <QWebEnginePage>

class TOutputPreviewPage : public QWebEnginePage
{
    Q_OBJECT

public:
    using TOpenOutside = std::function<void(const QUrl& address)>;

    explicit TOutputPreviewPage(QObject* parent = nullptr);

    // Who opens addresses outside the program; the desktop's default by default.
    void SetOpenOutside(TOpenOutside opener) { m_openOutside = std::move(opener); }

    // The navigation rule; true when the page itself goes there.
    bool DecideNavigation(const QUrl& address, bool isMainFrame);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    TOpenOutside m_openOutside;
};

// Gives a preview page the settings above.
void RestrictPreviewSettings(QWebEnginePage* page);
