#include "LinkColumnFit.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeWidget>

namespace {

// What a stretched last column keeps for itself when another column needs room.
constexpr int kStretchedShare = 240;

} // namespace

TLinkColumnFitter::TLinkColumnFitter(QTreeWidget* grid, int column)
    : QObject(grid)
    , m_grid(grid)
    , m_viewport(grid->viewport())
    , m_column(column)
    , m_leastWidth(grid->columnWidth(column))
{
    grid->viewport()->installEventFilter(this);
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
    if (watched == m_viewport && event->type() == QEvent::Resize && !m_setByUser && !m_grid.isNull())
        Fit();
    return QObject::eventFilter(watched, event);
}

void TLinkColumnFitter::Fit()
{
    if (m_grid.isNull() || m_grid->isColumnHidden(m_column))
        return;
    std::vector<TGridColumnSpan> columns;
    for (int i = 0; i < m_grid->columnCount(); ++i)
        columns.push_back({m_grid->columnWidth(i), !m_grid->isColumnHidden(i)});
    // The rows on screen tell what the addresses need; a run of a thousand rows is
    // not measured whole.
    const int needed = static_cast<const QAbstractItemView*>(m_grid)->sizeHintForColumn(m_column);
    const int width = FittedColumnWidth(columns, m_column, m_grid->viewport()->width(), needed, m_leastWidth,
                                        m_grid->header()->stretchLastSection(), kStretchedShare);
    if (width == m_grid->columnWidth(m_column))
        return;
    m_fitting = true;
    m_grid->setColumnWidth(m_column, width);
    m_fitting = false;
}
