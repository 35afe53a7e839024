#pragma once

// The help text of a main page (the panel at its foot, the introduction): a
// word-wrapped rich-text label whose height for a width is laid out once. The main pages share one tab widget, whose
// layout asks every page's panel for its height at every page switch, several times
// over; each answer would lay the whole help text out again.

#include <QHash>
#include <QLabel>

class THelpPanel : public QLabel
{
public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override;

private:
    // What a height depends on besides the width.
    QString LayoutKey() const;

    mutable QString m_keyOfHeights;
    mutable QHash<int, int> m_heights;
};
