#include "OperationsLogView.h"

#include <QScrollBar>
#include <QTextCursor>

#include "FormControls.h"

TOperationsLogView::TOperationsLogView(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    UseInfoColours(this);
}

void TOperationsLogView::BeginLinesUpdate()
{
    // A whole log file read at start-up arrives line by line; repainting after each
    // one would make opening a large log crawl.
    if (m_updateDepth++ == 0)
        setUpdatesEnabled(false);
}

void TOperationsLogView::AppendLine(const std::string& line)
{
    appendPlainText(QString::fromStdString(line));
}

void TOperationsLogView::EndLinesUpdate()
{
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0)
        setUpdatesEnabled(true);
}

void TOperationsLogView::ClearLines()
{
    clear();
}

void TOperationsLogView::ShowNewestLines()
{
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    ensureCursorVisible();
}
