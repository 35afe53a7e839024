#pragma once

// A grid cell shows one line, cut at the cell's width. Qt lays the cell's whole text
// out to find that cut, on every paint and every size query: a cell that holds an item
// of 1 MB froze the window for seconds each time its page was shown. A tooltip, too,
// is laid out whole when it opens: one of 1 MB took 4 s. So a cell and its tooltip
// are given a bounded part of a long text to show; the item keeps the whole text for
// everything that reads it. Needs no window.

#include <QString>

// A cell shows at most this many characters of its text: more than the widest cell
// of a wide screen has room for.
constexpr qsizetype ShownCellChars = 2000;

// A tooltip shows at most this many characters of its text: more than a tooltip as
// large as the screen holds.
constexpr qsizetype ShownTipChars = 10000;

// The text as it is when it has at most that many characters, else its beginning
// followed by "…". The cut never parts a character of two halves, or a character
// from its combining marks.
QString ShownCellText(const QString& text);
QString ShownTipText(const QString& text);
