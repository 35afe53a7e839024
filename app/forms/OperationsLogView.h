#pragma once

#include "LongLineTextEdit.h"
#include "Tkvtlog.h"

// The read-only view on the options dialog's "Operations Log" page. The operations
// log echoes every line it reads or writes into it.
class TOperationsLogView : public TLongLineTextEdit, public TKvLogEchoTarget
{
    Q_OBJECT

public:
    explicit TOperationsLogView(QWidget* parent = nullptr);

    // The echo; an update brackets the lines of a whole file read.
    void BeginLinesUpdate() override;
    void EndLinesUpdate() override;
    void AppendLine(const std::string& line) override;
    void ClearLines() override;

    // No selection, caret after the last character, and the end in view.
    void ShowNewestLines();

private:
    void AppendPendingLines();

    int m_updateDepth = 0;
    QString m_pendingLines;
    bool m_hasPendingLines = false; // an empty line is a line too
};
