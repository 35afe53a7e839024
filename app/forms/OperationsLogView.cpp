#include "OperationsLogView.h"

#include <QScrollBar>
#include <QTextCursor>

#include "FormControls.h"

TOperationsLogView::TOperationsLogView(QWidget* parent)
    : TLongLineTextEdit(parent)
{
    setReadOnly(true);
    SetWordWrap(false);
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
    if (m_updateDepth == 0) {
        AppendText(QString::fromStdString(line));
        return;
    }
    // The lines of an update join the view at its end, in one append: appending them
    // one by one lays each out on its own.
    if (m_hasPendingLines)
        m_pendingLines += QLatin1Char('\n');
    m_pendingLines += QString::fromStdString(line);
    m_hasPendingLines = true;
}

void TOperationsLogView::EndLinesUpdate()
{
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0) {
        AppendPendingLines();
        setUpdatesEnabled(true);
    }
}

void TOperationsLogView::AppendPendingLines()
{
    if (!m_hasPendingLines)
        return;
    AppendText(m_pendingLines);
    m_pendingLines.clear();
    m_hasPendingLines = false;
}

void TOperationsLogView::ClearLines()
{
    m_pendingLines.clear();
    m_hasPendingLines = false;
    ClearText();
}

void TOperationsLogView::ShowNewestLines()
{
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    ensureCursorVisible();
}
