#pragma once

// The output preview's browser view comes from a module of its own that the program
// loads the first time the preview is needed. A start that never shows the preview
// then never loads the web engine, which costs more start-up time and memory than
// the rest of the program. The module knows nothing of the program: what the view
// may do is decided here, through the hooks.

#include <functional>

#include <QtPlugin>

class QObject;
class QString;
class QUrl;
class QWidget;

struct TOutputBrowserHooks
{
    // Whether the view itself goes to an address; the program may hand it elsewhere.
    // byUser: the user clicked, sent a form or the program asked, as opposed to the
    // page sending itself on (a refresh or a redirect).
    std::function<bool(const QUrl& address, bool isMainFrame, bool byUser)> decideNavigation;
    // The address under the pointer, or an empty text when it leaves a link.
    std::function<void(const QString& text)> linkHovered;
};

// A browser view with a page that runs no JavaScript and reaches neither remote nor
// other local files from the local page it shows.
class TOutputBrowser
{
public:
    virtual ~TOutputBrowser() = default;
    // The view; whoever it is placed in owns it, and this with it.
    virtual QWidget* View() = 0;
    // The page behind the view.
    virtual QObject* Page() = 0;
    virtual void Load(const QUrl& address) = 0;
};

class TOutputBrowserFactory
{
public:
    virtual ~TOutputBrowserFactory() = default;
    virtual TOutputBrowser* CreateOutputBrowser(TOutputBrowserHooks hooks) = 0;
};

#define MorvantaOutputBrowserFactory_iid "org.morvanta.OutputBrowserFactory/2"
Q_DECLARE_INTERFACE(TOutputBrowserFactory, MorvantaOutputBrowserFactory_iid)
