#include "LongLineTextEdit.h"

#include <algorithm>

#include <QMimeData>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

TLongLineTextEdit::TLongLineTextEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    connect(document(), &QTextDocument::contentsChange, this, &TLongLineTextEdit::DocumentEdited);
    ApplyWrap();
}

TDisplayPieces TLongLineTextEdit::Shown(const QString& text) const
{
    // An editor keeps its lines whole: find and replace work on them.
    return isReadOnly() ? DisplayPieces(text) : TDisplayPieces{text, {}};
}

void TLongLineTextEdit::ShowText(const QString& text)
{
    const TDisplayPieces shown = Shown(text);
    // setPlainText reports its edit in two steps (all removed, then all inserted);
    // the new breaks join once both are done.
    m_breaks.Clear();
    m_replacing = true;
    setPlainText(shown.text);
    m_replacing = false;
    m_breaks.Add(shown.breaks, 0);
}

void TLongLineTextEdit::AppendText(const QString& text)
{
    // The new paragraph follows the separator that appendPlainText adds, unless the
    // document is empty and takes the text into its one paragraph.
    const qsizetype at = document()->isEmpty() ? 0 : document()->characterCount();
    const TDisplayPieces shown = Shown(text);
    WaitingBreaks(shown.breaks, at);
    appendPlainText(shown.text);
}

void TLongLineTextEdit::InsertAtEnd(QTextCursor& cursor, const QString& text, const QTextCharFormat& format)
{
    const TDisplayPieces shown = Shown(text);
    WaitingBreaks(shown.breaks, cursor.position());
    cursor.insertText(shown.text, format);
}

void TLongLineTextEdit::WaitingBreaks(const std::vector<qsizetype>& breaks, qsizetype at)
{
    // Inside a caller's edit block the document reports the insertion only when the
    // block ends, as one edit from its first change on: the breaks of the insertion
    // join after that edit has moved the breaks behind it (none, at the end).
    for (const qsizetype position : breaks)
        m_waitingBreaks.push_back(at + position);
}

void TLongLineTextEdit::ClearText()
{
    m_breaks.Clear();
    m_waitingBreaks.clear();
    m_replacing = true;
    clear();
    m_replacing = false;
}

QString TLongLineTextEdit::SourceText() const
{
    return m_breaks.SourceText(document()->toRawText(), 0);
}

void TLongLineTextEdit::SetWordWrap(bool wrap)
{
    m_wordWrap = wrap;
    ApplyWrap();
}

int TLongLineTextEdit::SourceLineCount() const
{
    return blockCount() - static_cast<int>(m_breaks.Count());
}

int TLongLineTextEdit::SourceLineNumber(const QTextBlock& block) const
{
    return block.blockNumber() - static_cast<int>(m_breaks.Before(block.position()));
}

bool TLongLineTextEdit::ContinuesLine(const QTextBlock& block) const
{
    return block.position() > 0 && m_breaks.IsBreak(block.position() - 1);
}

QMimeData* TLongLineTextEdit::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(m_breaks.SourceText(cursor.selectedText(), cursor.selectionStart()));
    return data;
}

void TLongLineTextEdit::DocumentEdited(int position, int removed, int added)
{
    if (!m_replacing) {
        m_breaks.Edited(position, removed, added);
        m_breaks.Add(m_waitingBreaks, 0);
        m_waitingBreaks.clear();
    }
    CheckLongLines(position, added);
}

void TLongLineTextEdit::CheckLongLines(int position, int added)
{
    // The wrap changes before the document lays the edit out, so a pasted line is
    // laid out once, in the wrap it keeps. An edit measures the paragraphs it touched
    // only; when they are shorter than the longest line was, the others tell theirs.
    const TLineLength edited = MeasureLines(document()->findBlock(position), document()->findBlock(position + added));
    const TLineLength longest = edited >= m_longestLine ? edited : LongestMeasuredLine();
    if (longest != m_longestLine) {
        m_longestLine = longest;
        ApplyWrap();
    }
}

TLineLength TLongLineTextEdit::MeasureLines(QTextBlock block, const QTextBlock& last)
{
    TLineLength longest = TLineLength::Short;
    for (; block.isValid(); block = block.next()) {
        // A paragraph no longer than a piece is short: its text is not looked at.
        const TLineLength length =
            block.length() - 1 > LongLineChars ? LineLengthOf(block.text()) : TLineLength::Short;
        block.setUserState(static_cast<int>(length));
        longest = std::max(longest, length);
        if (block == last)
            break;
    }
    return longest;
}

TLineLength TLongLineTextEdit::LongestMeasuredLine() const
{
    // Every paragraph was measured by the edit that made it (-1: never edited, empty).
    TLineLength longest = TLineLength::Short;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block.userState() > static_cast<int>(longest))
            longest = static_cast<TLineLength>(block.userState());
        if (longest == TLineLength::Unbroken)
            break;
    }
    return longest;
}

void TLongLineTextEdit::ApplyWrap()
{
    // Each change lays the shown text out again: the wrap within a line comes first,
    // so an unbroken line is never laid out wrapping at word boundaries.
    const bool anywhere = m_longestLine == TLineLength::Unbroken;
    setWordWrapMode(anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    const bool atWidth = m_wordWrap || m_longestLine != TLineLength::Short;
    setLineWrapMode(atWidth ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}
