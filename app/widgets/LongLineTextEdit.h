#pragma once

// The plain-text edit of every view that shows outside text, and of the editor panes.
//
// A read-only view shows a line too long to lay out at once in pieces (DisplayPieces.h)
// and gives every copy, drag and SourceText the text as it was given. An editor keeps
// its lines whole: while it holds a line longer than LongLineChars it wraps at its
// width, and while that line has a run without a blank longer than LongLineChars it
// wraps anywhere, the one wrap that Qt lays out such a run with in time that grows
// with its length only.

#include <QPlainTextEdit>

#include "DisplayPieces.h"

class QMimeData;
class QTextBlock;
class QTextCharFormat;
class QTextCursor;

class TLongLineTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TLongLineTextEdit(QWidget* parent = nullptr);

    // Replaces the whole text.
    void ShowText(const QString& text);
    // Adds the text as a new paragraph at the end, as appendPlainText does (the view
    // follows the end when it stood there).
    void AppendText(const QString& text);
    // Inserts the text through a cursor that stands at the end of the document, in
    // the given format; a line feed in the text begins a new paragraph.
    void InsertAtEnd(QTextCursor& cursor, const QString& text, const QTextCharFormat& format);
    // Empties the view.
    void ClearText();

    // The text as it was given: the pieces of a long line joined again, and every
    // character kept (toPlainText turns a no-break space into a blank and a line
    // separator into a line feed). Lines end with a line feed.
    QString SourceText() const;

    // Whether lines wrap at the view's width (the option): off, a line runs on to the
    // right. The editor's wrap while it holds a long line does not change it.
    void SetWordWrap(bool wrap);
    bool WordWrap() const { return m_wordWrap; }
    // The longest line an editor holds, which decides its wrap for now.
    TLineLength LongestLine() const { return m_longestLine; }

    // The lines of the text, the line a paragraph of the view belongs to (counted
    // from 0), and whether the paragraph continues the line of the one before it.
    int SourceLineCount() const;
    int SourceLineNumber(const QTextBlock& block) const;
    bool ContinuesLine(const QTextBlock& block) const;

protected:
    // A copy or a drag takes the selected stretch of the text as it was given.
    QMimeData* createMimeDataFromSelection() const override;

private:
    TDisplayPieces Shown(const QString& text) const;
    void WaitingBreaks(const std::vector<qsizetype>& breaks, qsizetype at);
    void DocumentEdited(int position, int removed, int added);
    void CheckLongLines(int position, int added);
    TLineLength MeasureLines(QTextBlock block, const QTextBlock& last);
    TLineLength LongestMeasuredLine() const;
    void ApplyWrap();

    TDisplayBreaks m_breaks;
    std::vector<qsizetype> m_waitingBreaks; // of an insertion the document has not reported yet
    bool m_replacing = false;
    bool m_wordWrap = true;
    TLineLength m_longestLine = TLineLength::Short;
};
