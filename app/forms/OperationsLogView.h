#pragma once

#include <QPlainTextEdit>

// The read-only view on the options dialog's "Operations Log" page. The operations
// log echoes every line it reads or writes into it.
class TOperationsLogView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TOperationsLogView(QWidget* parent = nullptr);

    // The echo: a bulk update brackets the lines of a whole file read.
    void BeginEchoUpdate();
    void EchoLine(const std::string& line);
    void EndEchoUpdate();
    void ClearEcho();

    // No selection, caret after the last character, and the end in view.
    void ShowNewestLines();

private:
    int m_updateDepth = 0;
};
