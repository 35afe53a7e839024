#include "DialogStacking.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include "DialogPlace.h"
#include "SavedProperties.h"

namespace {

// Set while a dialog is shown again for its owner's new native window: that showing
// keeps the place the dialog had.
constexpr char ReshowingProperty[] = "morvantaReshowingForOwner";

bool IsReshowing(const QDialog* dialog)
{
    return dialog->property(ReshowingProperty).toBool();
}

QMargins FrameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

// The frame the window manager gives the dialog: the one it had, or before its first
// showing the owner's, which the same window manager drew.
QMargins ExpectedFrameMargins(const QWidget* dialog, const QWidget* owner)
{
    const QMargins own = FrameMargins(dialog);
    if (!own.isNull() || owner == nullptr)
        return own;
    return FrameMargins(owner);
}

QRect FreeScreenArea(const QWidget* window, QPoint centre)
{
    const QScreen* screen = QGuiApplication::screenAt(centre);
    if (screen == nullptr)
        screen = window->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

void PlaceAt(QDialog* dialog, const QRect& place)
{
    // The client area, which the window system frames once.
    if (dialog->geometry() != place || !dialog->testAttribute(Qt::WA_Moved))
        dialog->setGeometry(place);
}

class TDialogCentring : public QObject
{
public:
    explicit TDialogCentring(QDialog* dialog)
        : QObject(dialog)
        , m_dialog(dialog)
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The show event comes before the native window is mapped, and before Qt's
        // own centring, which a placed dialog skips.
        if (watched == m_dialog && event->type() == QEvent::Show && !event->spontaneous() && !IsReshowing(m_dialog))
            PlaceAt(m_dialog, OpeningPlace(m_dialog));
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog* m_dialog;
};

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
        const QRect place = m_dialog->geometry();
        const bool placedByProgram = m_dialog->testAttribute(Qt::WA_Moved);
        m_dialog->setProperty(ReshowingProperty, true);
        m_dialog->hide();
        m_dialog->setGeometry(place);
        m_dialog->show();
        m_dialog->setProperty(ReshowingProperty, false);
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
        if (watched != m_dialog || event->spontaneous() || IsReshowing(m_dialog))
            return QObject::eventFilter(watched, event);
        // Placed by the settings or where it was left; otherwise over its owner.
        if (event->type() == QEvent::Show && !IsPlaced(m_dialog))
            PlaceAt(m_dialog, OpeningPlace(m_dialog));
        // The window manager's minimising is no leaving: only the program hides it.
        if (event->type() == QEvent::Hide)
            m_dialog->setGeometry(m_dialog->geometry());
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog* m_dialog;
};

} // namespace

void CentreDialogOnOwner(QDialog* dialog)
{
    if (dialog != nullptr)
        new TDialogCentring(dialog);
}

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

QRect OpeningPlace(const QWidget* window)
{
    const QWidget* owner = window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr;
    const QMargins frame = ExpectedFrameMargins(window, owner);
    if (owner == nullptr) {
        const QRect area = FreeScreenArea(window, window->geometry().center());
        return DialogPlaceOnOwner(area, window->size(), frame, area);
    }
    const QRect ownerFrame = owner->frameGeometry();
    return DialogPlaceOnOwner(ownerFrame, window->size(), frame, FreeScreenArea(owner, ownerFrame.center()));
}
