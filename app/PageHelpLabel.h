#pragma once

// A rich-text, word-wrapped label on a page of a tab widget that takes its text when
// it is first shown. A tab widget measures every page, hidden or not, and measuring
// the help texts of all pages was a quarter of the program's start-up; a page that
// is never opened now costs nothing.

#include <QLabel>

class TPageHelpLabel : public QLabel
{
public:
    explicit TPageHelpLabel(const QString& richText, QWidget* parent = nullptr);

    // The text the label shows, whether or not it has been shown yet.
    QString HelpText() const;

protected:
    bool event(QEvent* event) override;

private:
    QString m_pendingText;
};
