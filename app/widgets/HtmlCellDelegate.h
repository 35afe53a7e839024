#pragma once

// Grid cells that hold HTML from the web (the excerpts of search results). The HTML
// is drawn by a document that loads nothing: no local file, no network. An <img>
// naming a FIFO or /dev/zero would otherwise hang the program or exhaust its memory.

#include <QTextDocument>

class QScreen;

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

// Outside text made safe for a tooltip, which would otherwise guess rich text, and
// laid out to stay within the screen: Qt's tooltip never breaks a word, so a long
// text without a blank (an address, a path) would run off the screen's side, and a
// long text would run off its top. The lines are therefore broken here, in the
// tooltip's font: a text as a paragraph about 80 characters wide (as wide as the
// screen when that leaves too many lines), or a path on one line as long as it fits;
// a word longer than a line is broken within. What the screen's height has no room
// for is left out, the last line shown ending in "…". The screen is the primary
// one when none is given.
enum class TTipLines { Wrapped, OneLine };
QString PlainToolTip(const QString& text, TTipLines lines = TTipLines::Wrapped, const QScreen* screen = nullptr);

// Draws a column's text as HTML on one line of the row; the row keeps the grid's
// uniform height. A long text is drawn from its bounded beginning, as every cell.
class THtmlCellDelegate : public TBoundedCellDelegate
{
public:
    using TBoundedCellDelegate::TBoundedCellDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
