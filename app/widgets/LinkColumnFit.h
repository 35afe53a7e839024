#pragma once

// The result grid's "Link URL" column is not among the widths the settings keep. It
// takes the width its addresses need, as far as the room beside the other shown
// columns allows, and never less than its default width: fitted after each fill and
// whenever the grid's width changes, until the user sets its width by hand.

#include <QObject>
#include <QPointer>

#include "LinkColumnWidth.h"

class QTreeWidget;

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

    // While the grid is destroyed its viewport still sends events, and the grid is
    // no longer a tree widget: the viewport is known by its address alone, and the
    // grid is reached only through a guard, on a resize of the viewport.
    QPointer<QTreeWidget> m_grid;
    const QObject* m_viewport;
    int m_column;
    int m_leastWidth;
    bool m_fitting = false;
    bool m_setByUser = false;
};
