/*
 * Runs a callback once, after a widget's native window is first exposed: a watcher on the QWindow,
 * owned by it, queues the call and then deletes itself. The other function prints one line to
 * standard output only when its environment variable is set.
 */
#include "FirstExposure.h"

#include <cstdio>

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

class TFirstExposureWatch : public QObject
{
public:
    TFirstExposureWatch(QWindow* window, std::function<void()> callback)
        : QObject(window)
        , m_window(window)
        , m_callback(std::move(callback))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // m_fired stops further exposes, which can arrive before the queued call runs, from
        // queuing the callback again.
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed() && !m_fired) {
            m_fired = true;
            // Queued, so the window paints what it was exposed for first.
            QTimer::singleShot(0, this, [this] {
                m_callback();
                deleteLater();
            });
        }
        // The expose still reaches the window, so it paints.
        return false;
    }

private:
    QWindow* m_window;
    std::function<void()> m_callback;
    bool m_fired = false;
};

} // namespace

void CallOnFirstExposure(QWidget* window, std::function<void()> callback)
{
    // Creating the native window makes windowHandle() non-null for the watch.
    window->winId(); // the native window the watch sits on
    new TFirstExposureWatch(window->windowHandle(), std::move(callback));
}

void ReportWindowShownWhenAsked()
{
    if (qEnvironmentVariableIsSet("MORVANTA_REPORT_WINDOW_SHOWN")) {
        std::fputs("window shown\n", stdout);
        std::fflush(stdout);
    }
}
