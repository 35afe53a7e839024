#pragma once

// Qt lays a paragraph out as a whole, and a paragraph wrapped at word boundaries that
// has no break point takes time that grows with the square of its length: one line
// of 1 MB (an inline image, a minified page) would freeze a view for half a minute.
// So a read-only text view shows a very long line in pieces, each a paragraph of its
// own, and whatever leaves the view (a copy, a drag, the pane's text) is the line
// again.
//
// These are the rules of the pieces, free of widgets: where a long line is cut, and
// how the positions of the added breaks follow the view's document.

#include <QString>
#include <QStringView>

#include <vector>

// A line longer than this many characters is shown in pieces of at most this many
// characters.
constexpr qsizetype LongLineChars = 4096;

// The characters at which a text view begins a new paragraph.
bool IsParagraphEnd(QChar c);

// An editor cannot cut its lines. While it holds a long line it wraps at its width,
// and while it holds an unbroken one it wraps anywhere: wrapping at word boundaries
// costs time with the square of the longest run of characters without a blank.
enum class TLineLength { Short, Long, Unbroken };
// Short: at most LongLineChars characters. Long: more, with no more than
// LongLineChars characters between two blanks. Unbroken: a longer run without one.
TLineLength LineLengthOf(QStringView line);

// A text as a view shows it: a line feed added between the pieces of each line longer
// than LongLineChars. A piece ends after the last blank of its second half, when it
// has one, so a wrapped view still breaks ordinary words at their boundaries; else
// it ends at LongLineChars characters, never inside a surrogate pair or before a
// combining mark. breaks holds the position of each added line feed in text,
// ascending. A text without a long line comes back as it is.
struct TDisplayPieces {
    QString text;
    std::vector<qsizetype> breaks;
};
TDisplayPieces DisplayPieces(const QString& text);

// The positions of the added breaks in a view's document (each the position of the
// paragraph separator that ends a piece), kept ascending.
class TDisplayBreaks
{
public:
    void Clear() { m_positions.clear(); }
    bool IsEmpty() const { return m_positions.empty(); }
    qsizetype Count() const { return static_cast<qsizetype>(m_positions.size()); }

    // The breaks of pieces inserted at the position at, which lies beyond every
    // break held.
    void Add(const std::vector<qsizetype>& breaks, qsizetype at);

    // Follows an edit of the document: a break inside the removed characters is gone
    // (the pieces beside it joined), those behind move by the change in length.
    void Edited(qsizetype position, qsizetype removed, qsizetype added);

    // How many breaks stand before a position, and whether one stands at it.
    qsizetype Before(qsizetype position) const;
    bool IsBreak(qsizetype position) const;

    // The text a stretch of the document stands for. raw is the stretch as the
    // document holds it (QTextCursor::selectedText, QTextDocument::toRawText), its
    // first character at the position start; paragraph separators become line feeds,
    // but those of added breaks are dropped, and every other character (a no-break
    // space, a line separator) is kept.
    QString SourceText(QStringView raw, qsizetype start) const;

private:
    std::vector<qsizetype> m_positions;
};
