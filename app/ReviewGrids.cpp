/*
 * Sets up and fills the two review grids: a flat list of parsed input items, and the result tree,
 * where each group row holds the results that follow it. Each column carries a fixed internal name
 * in its header item, so GridColumnByName can find a column by name rather than by position.
 * SetResultGridRows returns the items in row order, each also tagged with that position.
 * UpdateResultGridScores and SetResultRowScore later rewrite scores and check boxes through that
 * list without rebuilding the tree.
 */
#include "ReviewGrids.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "HtmlCellDelegate.h"

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

struct TColumn {
    const char* name;
    const char* header;
};

constexpr TColumn kParsedColumns[] = {
    {"NxNumberColumn_ParsedIndex", "#"},
    {"NxTextColumn_ParsedInputLabel", "Display Label"},
    {"NxTextColumn_ParsedInputSearch", "Search Terms"},
    {"NxTextColumn_ParsedOther", "Other"},
};

constexpr TColumn kResultColumns[] = {
    {"NxNumberColumn_ResultIndex", "#"},       {"NxCheckBoxColumn_ResultEnable", "?"},
    {"NxTreeColumn_ResultGroup", "Label"},     {"NxTextColumn_ResultTitle", "Link Title"},
    {"NxTextColumn_ResultScore", "Score"},     {"NxHyperlinkColumn_ResultUrl", "Link URL"},
    {"NxHtmlColumn_ResultExcerpt", "Excerpt"}, {"NxTextColumn_ResultOther", "Other"},
};

template <std::size_t N>
void SetColumns(QTreeWidget* grid, const TColumn (&columns)[N])
{
    grid->setColumnCount(static_cast<int>(N));
    QStringList headers;
    for (const TColumn& column : columns)
        headers << QString::fromLatin1(column.header);
    // Without header labels an empty grid shows the column numbers.
    grid->setHeaderLabels(headers);
    for (int i = 0; i < static_cast<int>(N); ++i)
        grid->headerItem()->setData(i, Qt::UserRole, QString::fromLatin1(columns[i].name));
    // Uniform row heights let the view size every row from one, which keeps large result lists
    // quick to lay out.
    grid->setUniformRowHeights(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->header()->setStretchLastSection(true);
}

// A result row whose excerpt tip, the excerpt's plain text, is made when the tip is
// first asked for: it takes a rich-text parse, which a run filling a thousand rows
// would otherwise pay for every row the user never points at.
class TResultItem : public QTreeWidgetItem
{
public:
    QVariant data(int column, int role) const override
    {
        if (column != ResultColumnExcerpt || role != Qt::ToolTipRole)
            return QTreeWidgetItem::data(column, role);
        const QString excerpt = text(ResultColumnExcerpt);
        if (excerpt.isEmpty())
            return QTreeWidgetItem::data(column, role);
        // The cached tip is reused until the excerpt text changes, so a row whose excerpt is
        // rewritten gets a new tip on the next request.
        if (!m_excerptTipMade || excerpt != m_excerptOfTip) {
            m_excerptOfTip = excerpt;
            m_excerptTip = PlainToolTip(QuietPlainText(excerpt));
            m_excerptTipMade = true;
        }
        return m_excerptTip;
    }

private:
    // Mutable because data() is const and the tip is filled in on demand.
    mutable bool m_excerptTipMade = false;
    mutable QString m_excerptOfTip;
    mutable QString m_excerptTip;
};

QTreeWidgetItem* NewResultItem(const TResultGridRow& row)
{
    auto* item = new TResultItem;
    item->setText(ResultColumnIndex, QString::number(row.number));
    item->setText(ResultColumnGroup, Text(row.labelText));
    item->setText(ResultColumnUrl, Text(row.url));
    item->setText(ResultColumnExcerpt, Text(row.excerpthtml));
    item->setText(ResultColumnOther, Text(row.other));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A group's box shows its state only: rules select results by title and address,
    // so a group has nothing a check could express.
    if (!row.group)
        flags |= Qt::ItemIsUserCheckable;
    item->setFlags(flags);
    // Also gives the new item its first check state; without one the enable column would show no
    // box.
    SetResultRowScore(item, row.score, row.enabled);
    if (!row.labelText.empty())
        item->setToolTip(ResultColumnGroup, PlainToolTip(Text(row.labelText)));
    if (!row.url.empty())
        item->setToolTip(ResultColumnUrl, PlainToolTip(Text(row.url)));
    return item;
}

} // namespace

QString GridColumnName(const QTreeWidget* grid, int column)
{
    return grid->headerItem()->data(column, Qt::UserRole).toString();
}

int GridColumnByName(const QTreeWidget* grid, const QString& name)
{
    // A linear scan that returns -1 when no column has that name, as on a grid not set up here.
    for (int column = 0; column < grid->columnCount(); ++column)
        if (GridColumnName(grid, column) == name)
            return column;
    return -1;
}

void SetUpParsedInputGrid(QTreeWidget* grid)
{
    SetColumns(grid, kParsedColumns);
    // The parsed grid is flat, so no space is kept on its left for branch marks.
    grid->setRootIsDecorated(false);
}

void SetUpResultGrid(QTreeWidget* grid)
{
    SetColumns(grid, kResultColumns);
    // The tree indentation and expand arrows go on the Label column instead of the first column.
    grid->setTreePosition(ResultColumnGroup);
    grid->setColumnHidden(ResultColumnTitle, true);
    grid->setColumnWidth(ResultColumnIndex, 40);
    grid->setColumnWidth(ResultColumnEnable, 24);
    grid->setColumnWidth(ResultColumnGroup, 180);
    grid->setColumnWidth(ResultColumnScore, 50);
    grid->setColumnWidth(ResultColumnUrl, 160);
    grid->setColumnWidth(ResultColumnExcerpt, 240);
    // The delegate is parented to the grid, which deletes it with itself.
    grid->setItemDelegateForColumn(ResultColumnExcerpt, new THtmlCellDelegate(grid));
}

void SetParsedInputGridRows(QTreeWidget* grid, const std::vector<TParsedInputRow>& rows)
{
    grid->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* item = new QTreeWidgetItem;
        // Parsed rows are numbered from 0 in the order given.
        item->setText(ParsedColumnIndex, QString::number(i));
        item->setText(ParsedColumnLabel, Text(rows[i].label));
        item->setText(ParsedColumnSearch, Text(rows[i].search));
        item->setText(ParsedColumnOther, Text(rows[i].other));
        items << item;
    }
    grid->addTopLevelItems(items);
}

std::vector<QTreeWidgetItem*> SetResultGridRows(QTreeWidget* grid, const std::vector<TResultGridRow>& rows)
{
    // clear() deletes the previous items, so a vector returned by an earlier call must not be used
    // after this.
    grid->clear();
    std::vector<QTreeWidgetItem*> added;
    added.reserve(rows.size());
    QList<QTreeWidgetItem*> groups;
    QTreeWidgetItem* group = nullptr;
    for (const TResultGridRow& row : rows) {
        QTreeWidgetItem* item = NewResultItem(row);
        // The UserRole on the index column records the item's position in the returned vector,
        // which is also its position in rows.
        item->setData(ResultColumnIndex, Qt::UserRole, static_cast<int>(added.size()));
        added.push_back(item);
        if (row.group) {
            group = item;
            groups << item;
        } else if (group != nullptr) {
            group->addChild(item);
        }
    }
    // Children go in before their groups reach the grid: one insertion, not thousands.
    grid->addTopLevelItems(groups);
    grid->expandAll();
    return added;
}

void UpdateResultGridScores(const std::vector<QTreeWidgetItem*>& items, const std::vector<TResultGridRow>& rows)
{
    // Pairs items and rows by position and stops at the shorter list.
    for (std::size_t i = 0; i < items.size() && i < rows.size(); ++i)
        SetResultRowScore(items[i], rows[i].score, rows[i].enabled);
}

void SetResultRowScore(QTreeWidgetItem* item, int32_t score, bool enabled)
{
    const QString text = QString::number(score);
    // Each value is written only when it differs, so a refresh that changes nothing does not
    // rewrite every row.
    if (item->text(ResultColumnScore) != text)
        item->setText(ResultColumnScore, text);
    const Qt::CheckState state = enabled ? Qt::Checked : Qt::Unchecked;
    // A new item has no check-state data, and Qt draws a box only once one is set, so the first
    // call always sets it.
    if (item->data(ResultColumnEnable, Qt::CheckStateRole).isNull() || item->checkState(ResultColumnEnable) != state)
        item->setCheckState(ResultColumnEnable, state);
}
