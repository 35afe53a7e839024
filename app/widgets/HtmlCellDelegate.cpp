#include "HtmlCellDelegate.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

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

QString PlainToolTip(const QString& text, TTipLines lines)
{
    // Escaped text inside a paragraph is rich text that names no resource.
    const QString paragraph = lines == TTipLines::Wrapped ? QStringLiteral("<p style='white-space:pre-wrap'>")
                                                          : QStringLiteral("<p style='white-space:pre'>");
    return paragraph + text.toHtmlEscaped() + QStringLiteral("</p>");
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
