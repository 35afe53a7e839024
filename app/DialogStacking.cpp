#include "DialogStacking.h"

#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWindow>

namespace {

class TDialogStacking : public QObject
{
public:
    TDialogStacking(QDialog* dialog, QWidget* owner)
        : QObject(dialog)
        , m_dialog(dialog)
        , m_owner(owner)
    {
        owner->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The old native window goes first (id 0), then the new one comes.
        if (watched == m_owner && event->type() == QEvent::WinIdChange && m_owner->internalWinId() != 0
            && m_dialog->isVisible() && !m_restackQueued) {
            m_restackQueued = true;
            // Once the new native window is shown.
            QMetaObject::invokeMethod(this, [this] { Restack(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Restack()
    {
        m_restackQueued = false;
        if (!m_owner || !m_dialog->isVisible())
            return;
        if (m_dialog->windowHandle() != nullptr && m_owner->windowHandle() != nullptr)
            m_dialog->windowHandle()->setTransientParent(m_owner->windowHandle());
        // The native dialog learns whom it belongs to when it is shown; it stays where
        // it stood.
        const QPoint place = m_dialog->pos();
        const bool placedByProgram = m_dialog->testAttribute(Qt::WA_Moved);
        m_dialog->hide();
        m_dialog->show();
        if (m_dialog->pos() != place)
            m_dialog->move(place);
        m_dialog->setAttribute(Qt::WA_Moved, placedByProgram);
        m_dialog->raise();
        m_dialog->activateWindow();
    }

    QDialog* m_dialog;
    QPointer<QWidget> m_owner;
    bool m_restackQueued = false;
};

class TDialogPlace : public QObject
{
public:
    explicit TDialogPlace(QDialog* dialog)
        : QObject(dialog)
        , m_dialog(dialog)
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window manager's minimising is no leaving: only the program hides it.
        if (watched == m_dialog && event->type() == QEvent::Hide && !event->spontaneous())
            m_dialog->setGeometry(m_dialog->geometry());
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog* m_dialog;
};

} // namespace

void KeepDialogPlace(QDialog* dialog)
{
    if (dialog != nullptr)
        new TDialogPlace(dialog);
}

void KeepDialogOverOwner(QDialog* dialog, QWidget* owner)
{
    if (dialog != nullptr && owner != nullptr)
        new TDialogStacking(dialog, owner);
}
