/*
 * Forwards the operations log's echo calls to a log view, one call each; the view is held through
 * a QPointer, so once the view is destroyed every call is skipped.
 */
#pragma once

// Lets the operations log echo its lines into the options dialog's log view.

#include <QPointer>

#include "OperationsLogView.h"
#include "Tkvtlog.h"

class TOperationsLogEcho : public TKvLogEchoTarget
{
public:
    explicit TOperationsLogEcho(TOperationsLogView* view)
        : m_view(view)
    {
    }

    void BeginLinesUpdate() override
    {
        if (m_view)
            m_view->BeginEchoUpdate();
    }
    void EndLinesUpdate() override
    {
        if (m_view)
            m_view->EndEchoUpdate();
    }
    void AppendLine(const std::string& line) override
    {
        if (m_view)
            m_view->EchoLine(line);
    }
    void ClearLines() override
    {
        if (m_view)
            m_view->ClearEcho();
    }

private:
    // Qt sets this to null when the view is destroyed; the echo never owns the view.
    QPointer<TOperationsLogView> m_view;
};
