/*
 * Holds the rich text back until the label's first Show event; until then HelpText answers from
 * the pending copy.
 */
#include "PageHelpLabel.h"

#include <utility>

#include <QEvent>

TPageHelpLabel::TPageHelpLabel(const QString& richText, QWidget* parent)
    : QLabel(parent)
    , m_pendingText(richText)
{
    setTextFormat(Qt::RichText);
    setWordWrap(true);
}

QString TPageHelpLabel::HelpText() const
{
    return m_pendingText.isNull() ? text() : m_pendingText;
}

bool TPageHelpLabel::event(QEvent* event)
{
    // std::exchange leaves the pending text null, so later Show events pass straight through.
    if (event->type() == QEvent::Show && !m_pendingText.isNull())
        setText(std::exchange(m_pendingText, QString()));
    return QLabel::event(event);
}
