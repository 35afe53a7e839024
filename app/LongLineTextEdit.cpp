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
    // laid out once, in the wrap it keeps. Only while the editor holds a long line
    // can an edit make its longest line shorter: then every line is looked at again.
    TLineLength longest = TLineLength::Short;
    if (m_longestLine != TLineLength::Short)
        longest = LongestLineOf(document()->begin(), document()->lastBlock());
    else
        longest = LongestLineOf(document()->findBlock(position), document()->findBlock(position + added));
    if (longest != m_longestLine) {
        m_longestLine = longest;
        ApplyWrap();
    }
}

TLineLength TLongLineTextEdit::LongestLineOf(QTextBlock block, const QTextBlock& last) const
{
    TLineLength longest = TLineLength::Short;
    for (; block.isValid(); block = block.next()) {
        // Only a block longer than a piece can be more than short: the text of the
        // others is not looked at.
        if (block.length() - 1 > LongLineChars)
            longest = std::max(longest, LineLengthOf(block.text()));
        if (longest == TLineLength::Unbroken || block == last)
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
