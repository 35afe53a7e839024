/*
 * A rich-text, word-wrapped label that converts its help text only when it is first shown, and
 * remembers heightForWidth answers per width until anything that affects the layout changes.
 */
#include "PageHelpLabel.h"

#include <utility>

#include <QEvent>

#include "MainHelpTexts.h"

namespace {

// Widths a resized window passes through; more are laid out afresh.
constexpr int kKeptHeights = 64;

} // namespace

TPageHelpLabel::TPageHelpLabel(const QString& helpText, QWidget* parent)
    : QLabel(parent)
    , m_pendingText(helpText)
{
    setTextFormat(Qt::RichText);
    setWordWrap(true);
}

QString TPageHelpLabel::HelpText() const
{
    // Before the first show, converts the text on every call without storing the result.
    return m_pendingText.isNull() ? text() : HelpTextForLabel(m_pendingText);
}

bool TPageHelpLabel::event(QEvent* event)
{
    // std::exchange leaves m_pendingText null, so the conversion runs once. A null help text
    // passed in counts as already set.
    if (event->type() == QEvent::Show && !m_pendingText.isNull())
        setText(HelpTextForLabel(std::exchange(m_pendingText, QString())));
    return QLabel::event(event);
}

QString TPageHelpLabel::LayoutKey() const
{
    const QMargins margins = contentsMargins();
    // Joins every input to the layout; QChar(0) keeps the text apart from the font key.
    return text() + QChar(0) + font().key() + QChar(0) + QString::number(margin()) + QLatin1Char(',') +
           QString::number(indent()) + QLatin1Char(',') + QString::number(frameWidth()) + QLatin1Char(',') +
           QString::number(margins.left() + margins.right()) + QLatin1Char(',') +
           QString::number(margins.top() + margins.bottom()) + QLatin1Char(',') +
           QString::number(int(textFormat())) + QLatin1Char(',') + QString::number(wordWrap() ? 1 : 0);
}

int TPageHelpLabel::heightForWidth(int width) const
{
    const QString key = LayoutKey();
    // The cache is dropped when the key changes or once it holds 64 widths.
    if (key != m_keyOfHeights || m_heights.size() >= kKeptHeights) {
        m_keyOfHeights = key;
        m_heights.clear();
    }
    const auto found = m_heights.constFind(width);
    if (found != m_heights.constEnd())
        return found.value();
    const int height = QLabel::heightForWidth(width);
    m_heights.insert(width, height);
    return height;
}
