/*
 * Computes and applies the width of one grid column. FittedColumnWidth is the pure rule; the
 * fitter reads the grid's widths, applies the rule after a fill and on each viewport resize, and
 * stops refitting once the user drags the column. m_fitting tells the fitter's own width changes
 * apart from the user's.
 */
#include "LinkColumnFit.h"

#include <algorithm>

#include <QEvent>
#include <QHeaderView>
#include <QTreeWidget>

namespace {

// What a stretched last column keeps for itself when another column needs room.
constexpr int kStretchedShare = 240;

int LastShownColumn(const std::vector<TGridColumnSpan>& columns)
{
    // Gives -1 when no column is shown; then no column is treated as the stretched last one.
    for (int i = static_cast<int>(columns.size()) - 1; i >= 0; --i)
        if (columns[static_cast<std::size_t>(i)].shown)
            return i;
    return -1;
}

} // namespace

int FittedColumnWidth(const std::vector<TGridColumnSpan>& columns, int column, int viewportWidth, int needed,
                      int leastWidth, bool lastStretched, int stretchedShare)
{
    const int last = LastShownColumn(columns);
    int others = 0;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const TGridColumnSpan& span = columns[static_cast<std::size_t>(i)];
        if (i == column || !span.shown)
            continue;
        // Example: widths 100, 200 (the column), and 500 for a stretched last column, share 240,
        // viewport 900, needed 700, least 150: others are 100 + 240 = 340, so the width is
        // min(700, 560) = 560.
        others += lastStretched && i == last ? std::min(span.width, stretchedShare) : span.width;
    }
    return std::max(leastWidth, std::min(needed, viewportWidth - others));
}

TLinkColumnFitter::TLinkColumnFitter(QTreeWidget* grid, int column)
    : QObject(grid)
    , m_grid(grid)
    , m_column(column)
    , m_leastWidth(grid->columnWidth(column))
{
    grid->viewport()->installEventFilter(this);
    // setColumnWidth also emits sectionResized; m_fitting keeps Fit's own change from counting as
    // the user's.
    connect(grid->header(), &QHeaderView::sectionResized, this, [this](int logical, int, int) {
        if (logical == m_column && !m_fitting)
            m_setByUser = true;
    });
}

void TLinkColumnFitter::FitAfterFill()
{
    m_setByUser = false;
    Fit();
}

bool TLinkColumnFitter::eventFilter(QObject* watched, QEvent* event)
{
    // Once the user has set the width, viewport resizes leave it until the next fill.
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize && !m_setByUser)
        Fit();
    return QObject::eventFilter(watched, event);
}

void TLinkColumnFitter::Fit()
{
    // A hidden column is not fitted.
    if (m_grid->isColumnHidden(m_column))
        return;
    std::vector<TGridColumnSpan> columns;
    for (int i = 0; i < m_grid->columnCount(); ++i)
        columns.push_back({m_grid->columnWidth(i), !m_grid->isColumnHidden(i)});
    // The rows on screen tell what the addresses need; a run of a thousand rows is
    // not measured whole.
    const int needed = static_cast<const QAbstractItemView*>(m_grid)->sizeHintForColumn(m_column);
    const int width = FittedColumnWidth(columns, m_column, m_grid->viewport()->width(), needed, m_leastWidth,
                                        m_grid->header()->stretchLastSection(), kStretchedShare);
    // An unchanged width is not set again.
    if (width == m_grid->columnWidth(m_column))
        return;
    m_fitting = true;
    m_grid->setColumnWidth(m_column, width);
    m_fitting = false;
}
