#include "DeferredIconStyle.h"

#include <QIconEngine>
#include <QPointer>
#include <QWidget>

namespace {

// Stands in for a style's icon and asks the style for it when it is first needed;
// everything after that goes to the real icon.
class TDeferredIconEngine : public QIconEngine
{
public:
    TDeferredIconEngine(QStyle* style, QStyle::StandardPixmap which, const QWidget* widget)
        : m_style(style)
        , m_which(which)
        , m_widget(const_cast<QWidget*>(widget))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, 1.0, mode, state);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // size is in device pixels here, as the real engine receives it.
        return Icon().pixmap(size / scale, scale, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }

    bool isNull() override { return Icon().isNull(); }

    QString key() const override { return QStringLiteral("TDeferredIconEngine"); }

    QIconEngine* clone() const override { return new TDeferredIconEngine(*this); }

    void virtual_hook(int id, void* data) override
    {
        if (id == QIconEngine::ScaledPixmapHook) {
            auto* argument = static_cast<QIconEngine::ScaledPixmapArgument*>(data);
            argument->pixmap = scaledPixmap(argument->size, argument->mode, argument->state, argument->scale);
            return;
        }
        QIconEngine::virtual_hook(id, data);
    }

private:
    const QIcon& Icon()
    {
        if (!m_read) {
            m_read = true;
            if (m_style != nullptr)
                m_icon = m_style->standardIcon(m_which, nullptr, m_widget);
        }
        return m_icon;
    }

    QPointer<QStyle> m_style;
    QStyle::StandardPixmap m_which;
    QPointer<QWidget> m_widget;
    bool m_read = false;
    QIcon m_icon;
};

} // namespace

bool IsDeferredStandardIcon(QStyle::StandardPixmap which)
{
    return which == QStyle::SP_ToolBarHorizontalExtensionButton || which == QStyle::SP_ToolBarVerticalExtensionButton;
}

TDeferredIconStyle::TDeferredIconStyle() = default;

QIcon TDeferredIconStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const
{
    // An icon that depends on a style option is read at once: the option is gone later.
    if (!IsDeferredStandardIcon(which) || option != nullptr)
        return QProxyStyle::standardIcon(which, option, widget);
    return QIcon(new TDeferredIconEngine(baseStyle(), which, widget));
}
