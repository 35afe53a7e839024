#include "OutputPreviewPage.h"

#include <QWebEngineSettings>

namespace {

// What the user did or the program asked for; a refresh or redirect is the page's own.
bool IsByUser(QWebEnginePage::NavigationType type)
{
    return type == QWebEnginePage::NavigationTypeLinkClicked || type == QWebEnginePage::NavigationTypeFormSubmitted
           || type == QWebEnginePage::NavigationTypeTyped;
}

// A link that asks for a new window ("target=_blank") lands here: the page never
// shows anything, it hands the address to the preview's decision and goes away.
class TNewWindowCatcher : public QWebEnginePage
{
public:
    TNewWindowCatcher(TOutputPreviewPage* preview)
        : QWebEnginePage(preview->profile(), preview)
        , m_preview(preview)
    {
        RestrictPreviewSettings(this);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool) override
    {
        m_preview->DecideNavigation(url, true, IsByUser(type));
        deleteLater();
        return false;
    }

private:
    TOutputPreviewPage* m_preview;
};

} // namespace

void RestrictPreviewSettings(QWebEnginePage* page)
{
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
    // The program writes its preview file in UTF-8 and names no encoding in it.
    settings->setDefaultTextEncoding(QStringLiteral("utf-8"));
}

TOutputPreviewPage::TOutputPreviewPage(TDecideNavigation decideNavigation, QObject* parent)
    : QWebEnginePage(parent)
    , m_decideNavigation(std::move(decideNavigation))
{
    RestrictPreviewSettings(this);
}

bool TOutputPreviewPage::DecideNavigation(const QUrl& address, bool isMainFrame, bool byUser)
{
    return m_decideNavigation && m_decideNavigation(address, isMainFrame, byUser);
}

bool TOutputPreviewPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    return DecideNavigation(url, isMainFrame, IsByUser(type));
}

QWebEnginePage* TOutputPreviewPage::createWindow(WebWindowType)
{
    return new TNewWindowCatcher(this);
}
