#include "NativeWindowPlace.h"

#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

namespace {

// How long after a new native window came its first move counts as the window
// manager's placing of it.
constexpr int PlacingMilliseconds = 5000;

class TNativeWindowPlace : public QObject
{
public:
    explicit TNativeWindowPlace(QWidget* window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
        m_placing.setSingleShot(true);
        m_placing.setInterval(PlacingMilliseconds);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return QObject::eventFilter(watched, event);
        const bool shown = m_window->isVisible() && m_window->internalWinId() != 0;
        if (event->type() == QEvent::WinIdChange && shown && m_place.isValid()) {
            // The old native window goes first (id 0), then the new one comes.
            m_placing.start();
        } else if (event->type() == QEvent::Move && shown) {
            if (!m_placing.isActive())
                m_place = m_window->geometry();
            else if (m_window->geometry().topLeft() != m_place.topLeft())
                PutBack(m_place);
            else
                m_placing.stop(); // the new native window came where the window stood
        } else if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && shown &&
                   !m_placing.isActive()) {
            m_place = m_window->geometry();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void PutBack(const QRect place)
    {
        m_placing.stop();
        QMetaObject::invokeMethod(
            this,
            [this, place] {
                if (m_window && m_window->isVisible() && !m_window->isMaximized() && !m_window->isFullScreen() &&
                    !m_window->isMinimized())
                    m_window->setGeometry(place);
            },
            Qt::QueuedConnection);
    }

    QPointer<QWidget> m_window;
    QRect m_place;
    QTimer m_placing;
};

} // namespace

void KeepPlaceAcrossNativeWindows(QWidget* window)
{
    if (window != nullptr)
        new TNativeWindowPlace(window);
}
