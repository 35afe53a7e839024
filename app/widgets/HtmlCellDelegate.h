#pragma once

// Grid cells that hold HTML from the web (the excerpts of search results). The HTML
// is drawn by a document that loads nothing: no local file, no network. An <img>
// naming a FIFO or /dev/zero would otherwise hang the program or exhaust its memory.

#include <QTextDocument>

#include "BoundedCellDelegate.h"

// Every image of the HTML is an empty one; no other resource is loaded.
class TQuietHtmlDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// The plain text of outside HTML, read without loading anything it names.
QString QuietPlainText(const QString& html);

// Outside text made safe for a tooltip, which would otherwise guess rich text.
// Wrapped where the tooltip breaks lines, or kept on one line (a path, which would
// otherwise break at every "/").
enum class TTipLines { Wrapped, OneLine };
QString PlainToolTip(const QString& text, TTipLines lines = TTipLines::Wrapped);

// Draws a column's text as HTML on one line of the row; the row keeps the grid's
// uniform height. A long text is drawn from its bounded beginning, as every cell.
class THtmlCellDelegate : public TBoundedCellDelegate
{
public:
    using TBoundedCellDelegate::TBoundedCellDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
