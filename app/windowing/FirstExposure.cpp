#include "FirstExposure.h"

#include <cstdio>

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Adding the browser view can replace the window's native window (it needs another
// kind of surface), which takes the old QWindow and its filters with it; the watch
// therefore lives on the widget and follows each new native window.
class TFirstExposureWatch : public QObject
{
public:
    TFirstExposureWatch(QWidget* widget, std::function<void()> callback)
        : QObject(widget)
        , m_widget(widget)
        , m_callback(std::move(callback))
    {
        widget->installEventFilter(this);
        WatchNativeWindow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::WinIdChange)
            WatchNativeWindow();
        else if (watched == m_widget->windowHandle() && event->type() == QEvent::Expose &&
                 m_widget->windowHandle()->isExposed())
            Fire();
        return false;
    }

private:
    void WatchNativeWindow()
    {
        if (QWindow* window = m_widget->windowHandle())
            window->installEventFilter(this);
    }

    void Fire()
    {
        if (m_fired)
            return;
        m_fired = true;
        // Queued, so the window paints what it was exposed for first.
        QTimer::singleShot(0, this, [this] {
            m_callback();
            deleteLater();
        });
    }

    QWidget* m_widget;
    std::function<void()> m_callback;
    bool m_fired = false;
};

} // namespace

void CallOnFirstExposure(QWidget* window, std::function<void()> callback)
{
    window->winId(); // the native window the watch starts on
    new TFirstExposureWatch(window, std::move(callback));
}

void ReportWindowShownWhenAsked()
{
    if (qEnvironmentVariableIsSet("MORVANTA_REPORT_WINDOW_SHOWN")) {
        std::fputs("window shown\n", stdout);
        std::fflush(stdout);
    }
}
