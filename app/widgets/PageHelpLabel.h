#pragma once

// The help text of a main page (the panel at its foot, the introduction): a
// rich-text, word-wrapped label that takes its text (the form's help text, made fit
// for a label by HelpTextForLabel) when it is first shown and lays it out once per
// width.
//
// The main pages share one tab widget, which measures every page, hidden or not, at
// start-up and again at every page switch, several times over. Measuring all the help
// texts was a quarter of the program's start-up, and each answer would lay the whole
// text out again.

#include <QHash>
#include <QLabel>

class TPageHelpLabel : public QLabel
{
public:
    explicit TPageHelpLabel(const QString& helpText, QWidget* parent = nullptr);

    // The text the label shows, whether or not it has been shown yet.
    QString HelpText() const;

    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;

private:
    // What a height depends on besides the width.
    QString LayoutKey() const;

    QString m_pendingText;
    mutable QString m_keyOfHeights;
    mutable QHash<int, int> m_heights;
};
