#pragma once

// The page behind the output preview. It runs no JavaScript, its local content
// reaches neither remote nor other local files, and where it may go is the
// program's decision, asked for every address, also one meant for a new window.

#include <functional>

#include <QUrl>
#include <QWebEnginePage>

class TOutputPreviewPage : public QWebEnginePage
{
    Q_OBJECT

public:
    using TDecideNavigation = std::function<bool(const QUrl& address, bool isMainFrame, bool byUser)>;

    TOutputPreviewPage(TDecideNavigation decideNavigation, QObject* parent);

    // True when the page itself goes there; without a decision it goes nowhere.
    bool DecideNavigation(const QUrl& address, bool isMainFrame, bool byUser);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    TDecideNavigation m_decideNavigation;
};

// Gives a preview page the settings above.
void RestrictPreviewSettings(QWebEnginePage* page);
