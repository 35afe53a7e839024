#pragma once

// The editor pane of the main window: a plain-text editor in a fixed-pitch font with
// a line-number gutter and a tab width of four characters. A read-only pane shows a
// very long line in pieces (LongLineTextEdit.h); the gutter numbers the lines, not
// the pieces.

#include "LongLineTextEdit.h"

class QPaintEvent;

class TAdvMemo : public TLongLineTextEdit
{
    Q_OBJECT

public:
    explicit TAdvMemo(QWidget* parent = nullptr);

    // The pane's lines, each without its trailing blanks and followed by CR LF; an
    // empty last line (the text ends with a line break) is not a line of its own.
    // Every other character stays as the pane holds it.
    QString LinesText() const;

    int GutterWidth() const;
    void PaintGutter(QPaintEvent* event);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateGutterWidth();
    void UpdateGutter(const QRect& rect, int scrolledBy);

    QWidget* m_gutter = nullptr;
};

// The blanks the pane trims: space and tab at the end of a line.
QString TrimTrailingBlanks(const QString& line);

// Each line of a plain text without its trailing blanks, followed by CR LF.
QString PaneLinesText(const QString& plainText);
