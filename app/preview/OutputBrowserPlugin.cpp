// The module's one entry: a factory of the output preview's browser view.

#include <QObject>
#include <QWebEngineView>

#include "OutputBrowser.h"
#include "OutputPreviewPage.h"

namespace {

class TOutputBrowserView : public QWebEngineView, public TOutputBrowser
{
public:
    explicit TOutputBrowserView(TOutputBrowserHooks hooks)
        : m_page(new TOutputPreviewPage(std::move(hooks.decideNavigation), this))
    {
        setPage(m_page);
        // Context-menu items such as "open in new window" would step round the rule.
        setContextMenuPolicy(Qt::NoContextMenu);
        if (hooks.linkHovered)
            QObject::connect(m_page, &QWebEnginePage::linkHovered, this, std::move(hooks.linkHovered));
    }

    QWidget* View() override { return this; }
    QObject* Page() override { return m_page; }
    void Load(const QUrl& address) override { load(address); }

private:
    TOutputPreviewPage* m_page;
};

} // namespace

class TOutputBrowserPlugin : public QObject, public TOutputBrowserFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID MorvantaOutputBrowserFactory_iid)
    Q_INTERFACES(TOutputBrowserFactory)

public:
    TOutputBrowser* CreateOutputBrowser(TOutputBrowserHooks hooks) override
    {
        return new TOutputBrowserView(std::move(hooks));
    }
};

#include "OutputBrowserPlugin.moc"
