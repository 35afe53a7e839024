#include "HtmlCellDelegate.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <QToolTip>

QVariant TQuietHtmlDocument::loadResource(int type, const QUrl& /*name*/)
{
    // An image the document does not get from here it reads from the named file
    // itself: every image is answered with an empty one.
    if (type == QTextDocument::ImageResource) {
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }
    return {};
}

QString QuietPlainText(const QString& html)
{
    TQuietHtmlDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

namespace {

// Characters of a paragraph's line in a tooltip, as wide as Qt makes a wrapped one.
constexpr int TipParagraphCharacters = 80;

struct TTipRoom {
    int width = 0;
    int lines = 0;
};

// The tooltip's frame, margins and the document's own margin, with some to spare.
int TipAllowance(const QFontMetrics& metrics)
{
    return 32 + 2 * metrics.averageCharWidth();
}

TTipRoom TipRoomOn(const QRect& area, const QFontMetrics& metrics)
{
    const int allowance = TipAllowance(metrics);
    return {std::max(area.width() - allowance, 8 * metrics.averageCharWidth()),
            std::max((area.height() - allowance) / std::max(metrics.lineSpacing(), 1), 1)};
}

// The lines of a text broken at the width, at blanks where they are and anywhere in a
// word longer than the width; no more than maxLines + 1 of them are made.
QStringList BrokenLines(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (lines.size() > maxLines)
            break;
        QString plain = paragraph;
        plain.remove(QLatin1Char('\r'));
        if (plain.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(plain, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid() && lines.size() <= maxLines;
             line = layout.createLine()) {
            line.setLineWidth(width);
            lines << plain.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    return lines;
}

QStringList TipLines(const QString& text, TTipLines kind, const QScreen* screen)
{
    const QFont font = QToolTip::font();
    const QFontMetrics metrics(font);
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const TTipRoom room = TipRoomOn(area, metrics);
    const int paragraphWidth = std::min(room.width, TipParagraphCharacters * metrics.averageCharWidth());
    QStringList lines = BrokenLines(text, font, kind == TTipLines::Wrapped ? paragraphWidth : room.width, room.lines);
    if (lines.size() > room.lines && kind == TTipLines::Wrapped)
        lines = BrokenLines(text, font, room.width, room.lines);
    if (lines.size() > room.lines) {
        lines = lines.mid(0, room.lines);
        QString& last = lines.last();
        // Room for the mark: a line the width filled gives up its last character.
        if (metrics.horizontalAdvance(last + QChar(0x2026)) > room.width && !last.isEmpty())
            last.chop(last.size() >= 2 && last.at(last.size() - 2).isHighSurrogate() ? 2 : 1);
        last += QChar(0x2026);
    }
    return lines;
}

} // namespace

QString PlainToolTip(const QString& text, TTipLines lines, const QScreen* screen)
{
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    // Escaped text inside a paragraph is rich text that names no resource; its lines
    // are the ones made here, none added.
    const QString shown = TipLines(text, lines, screen).join(QLatin1Char('\n'));
    return QStringLiteral("<p style='white-space:pre'>") + shown.toHtmlEscaped() + QStringLiteral("</p>");
}

void THtmlCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    TQuietHtmlDocument document;
    document.setDocumentMargin(1);
    document.setDefaultFont(cell.font);
    document.setHtml(cell.text);
    cell.text.clear();
    // The style paints background, selection and focus; the document the text.
    QStyle* style = cell.widget != nullptr ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
    painter->save();
    painter->translate(cell.rect.topLeft());
    painter->setClipRect(QRect(QPoint(0, 0), cell.rect.size()));
    document.drawContents(painter, QRectF(0, 0, cell.rect.width(), cell.rect.height()));
    painter->restore();
}
