/*
 * A child gutter widget asks the memo for its width and painting, and that width is reserved as
 * the viewport's left margin whenever the block count changes or the whole viewport is redrawn.
 * Update requests scroll or repaint the gutter, resizes place it along the contents' left edge,
 * and numbers follow source lines, not pieces.
 */
#include "AdvMemo.h"

#include <QFontDatabase>
#include <QPainter>
#include <QTextBlock>

namespace {

constexpr int TabWidthInCharacters = 4;
constexpr int GutterPadding = 6;

class TMemoGutter : public QWidget
{
public:
    explicit TMemoGutter(TAdvMemo* memo)
        : QWidget(memo)
        , m_memo(memo)
    {
    }
    QSize sizeHint() const override { return {m_memo->GutterWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { m_memo->PaintGutter(event); }

private:
    TAdvMemo* m_memo;
};

} // namespace

QString TrimTrailingBlanks(const QString& line)
{
    qsizetype end = line.size();
    // A line of only blanks becomes empty; other whitespace stays.
    while (end > 0 && (line[end - 1] == QLatin1Char(' ') || line[end - 1] == QLatin1Char('\t')))
        --end;
    return line.left(end);
}

QString PaneLinesText(const QString& plainText)
{
    if (plainText.isEmpty())
        return {};
    QStringList lines = plainText.split(QLatin1Char('\n'));
    // E.g. "a\n" splits into "a" and "", giving "a\r\n"; an empty text returns empty, not one CR
    // LF.
    if (lines.last().isEmpty())
        lines.removeLast();
    QString text;
    for (const QString& line : lines)
        text += TrimTrailingBlanks(line) + QStringLiteral("\r\n");
    return text;
}

TAdvMemo::TAdvMemo(QWidget* parent)
    : TLongLineTextEdit(parent)
    , m_gutter(new TMemoGutter(this))
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setTabStopDistance(TabWidthInCharacters * fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    connect(this, &QPlainTextEdit::blockCountChanged, this, &TAdvMemo::UpdateGutterWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &TAdvMemo::UpdateGutter);
    UpdateGutterWidth();
}

QString TAdvMemo::LinesText() const
{
    return PaneLinesText(SourceText());
}

int TAdvMemo::GutterWidth() const
{
    int digits = 1;
    // Counts the decimal digits of the line count, at least 3: 12345 lines give 5 digits and a
    // width of 12 plus five widths of '9'.
    for (int lines = qMax(1, SourceLineCount()); lines >= 10; lines /= 10)
        ++digits;
    digits = qMax(digits, 3);
    return GutterPadding * 2 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void TAdvMemo::UpdateGutterWidth()
{
    setViewportMargins(GutterWidth(), 0, 0, 0);
}

void TAdvMemo::UpdateGutter(const QRect& rect, int scrolledBy)
{
    // A scroll moves the drawn numbers with the text; otherwise only the requested band is
    // repainted.
    if (scrolledBy != 0)
        m_gutter->scroll(0, scrolledBy);
    else
        m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
    if (rect.contains(viewport()->rect()))
        UpdateGutterWidth();
}

void TAdvMemo::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    m_gutter->setGeometry(QRect(area.left(), area.top(), GutterWidth(), area.height()));
}

void TAdvMemo::PaintGutter(QPaintEvent* event)
{
    QPainter painter(m_gutter);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    QTextBlock block = firstVisibleBlock();
    int number = SourceLineNumber(block);
    // Starts at the first visible block's top in viewport coordinates, then steps down block by
    // block until past the repaint area.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    while (block.isValid() && top <= event->rect().bottom()) {
        // The pieces of a long line carry its number on the first only.
        if (block.isVisible() && bottom >= event->rect().top() && !ContinuesLine(block)) {
            // Numbers count from 0 and are shown from 1.
            painter.drawText(0, top, m_gutter->width() - GutterPadding, fontMetrics().height(),
                             Qt::AlignRight, QString::number(number + 1));
        }
        block = block.next();
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
        // Only a block that starts a new source line advances the number, keeping it in step with
        // SourceLineNumber.
        if (block.isValid() && !ContinuesLine(block))
            ++number;
    }
}
