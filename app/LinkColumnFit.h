#pragma once

// The result grid's "Link URL" column is not among the widths the settings keep. It
// takes the width its addresses need, as far as the room beside the other shown
// columns allows, and never less than its default width: fitted after each fill and
// whenever the grid's width changes, until the user sets its width by hand.

#include <vector>

#include <QObject>

class QTreeWidget;

struct TGridColumnSpan {
    int width = 0;
    bool shown = true;
};

// The width the column gets: `needed` as far as the room left by the other shown
// columns in `viewportWidth` allows, never below `leastWidth`. A stretched last
// column gives up what it has beyond `stretchedShare`.
int FittedColumnWidth(const std::vector<TGridColumnSpan>& columns, int column, int viewportWidth, int needed,
                      int leastWidth, bool lastStretched, int stretchedShare);

class TLinkColumnFitter : public QObject
{
public:
    // Fits the column of the grid; its width at this moment is its least width.
    TLinkColumnFitter(QTreeWidget* grid, int column);

    // After a fill: fits the column to the rows now shown, also when the user had
    // set its width before.
    void FitAfterFill();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fit();

    QTreeWidget* m_grid;
    int m_column;
    int m_leastWidth;
    bool m_fitting = false;
    bool m_setByUser = false;
};
