/*
 * Helpers that use a QTreeWidget as a flat, drag-ordered list of script entries. Rows are
 * converted to and from ScriptEntryRow, and through those rows to and from the list text of
 * ScriptListText. SetUpScriptGrid sets the columns, flags and drag mode; the row helpers rely on
 * its column layout. Row arguments index top-level items, and an index outside the grid leaves it
 * unchanged or yields a default row.
 */
#include "ScriptGrids.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTreeWidget>

namespace {

// A row can be dragged but never receives a drop, so a drop always lands between rows.
constexpr Qt::ItemFlags kRowFlags =
    Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string Std(const QTreeWidgetItem* item, int column)
{
    return item->text(column).toStdString();
}

// Setting the check state explicitly makes the box appear even when the row is unchecked.
QTreeWidgetItem* NewRow(const ScriptEntryRow& row)
{
    auto* item = new QTreeWidgetItem;
    item->setFlags(kRowFlags);
    item->setCheckState(ScriptColumnEnabled, row.enabled ? Qt::Checked : Qt::Unchecked);
    item->setText(ScriptColumnDescription, Text(row.description));
    item->setText(ScriptColumnLabel, Text(row.label));
    item->setText(ScriptColumnOptions, Text(row.options));
    item->setText(ScriptColumnId, Text(row.id));
    return item;
}

bool RowInGrid(const QTreeWidget* grid, int row)
{
    return row >= 0 && row < grid->topLevelItemCount();
}

} // namespace

void SetUpScriptGrid(QTreeWidget* grid)
{
    grid->setColumnCount(5);
    // Only the first two columns get labels; the other three are hidden below.
    grid->setHeaderLabels({QStringLiteral("?"), QStringLiteral("Description"), QString(), QString(), QString()});
    for (int column : {ScriptColumnLabel, ScriptColumnOptions, ScriptColumnId})
        grid->setColumnHidden(column, true);
    // The description column takes all spare width while the check box column stays at 16 pixels.
    grid->header()->setStretchLastSection(false);
    grid->header()->setSectionResizeMode(ScriptColumnEnabled, QHeaderView::Fixed);
    grid->header()->setSectionResizeMode(ScriptColumnDescription, QHeaderView::Stretch);
    grid->setColumnWidth(ScriptColumnEnabled, 16);
    grid->setRootIsDecorated(false);
    grid->setItemsExpandable(false);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // InternalMove moves rows within the grid. Only the invisible root accepts drops, and rows
    // lack ItemIsDropEnabled, so a dragged row always becomes another top-level row.
    grid->setDragDropMode(QAbstractItemView::InternalMove);
    grid->setDefaultDropAction(Qt::MoveAction);
    grid->setDragEnabled(true);
    grid->setAcceptDrops(true);
    grid->setDropIndicatorShown(true);
    grid->invisibleRootItem()->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDropEnabled);
    // Right-clicks emit customContextMenuRequested instead of showing a default menu.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
}

ScriptEntryRow ScriptGridRow(const QTreeWidget* grid, int row)
{
    const QTreeWidgetItem* item = grid->topLevelItem(row);
    if (item == nullptr)
        return {};
    // The values follow ScriptEntryRow's member order: enabled, description, label, options, id.
    return {item->checkState(ScriptColumnEnabled) == Qt::Checked, Std(item, ScriptColumnDescription),
            Std(item, ScriptColumnLabel), Std(item, ScriptColumnOptions), Std(item, ScriptColumnId)};
}

std::vector<ScriptEntryRow> ScriptGridRows(const QTreeWidget* grid)
{
    std::vector<ScriptEntryRow> rows;
    for (int row = 0; row < grid->topLevelItemCount(); ++row)
        rows.push_back(ScriptGridRow(grid, row));
    return rows;
}

void SetScriptGridRows(QTreeWidget* grid, const std::vector<ScriptEntryRow>& rows)
{
    grid->clear();
    QList<QTreeWidgetItem*> items;
    for (const ScriptEntryRow& row : rows)
        items.append(NewRow(row));
    grid->addTopLevelItems(items);
}

void SetScriptGridRowCells(QTreeWidget* grid, int row, const std::string& id, const std::string& label,
                           const std::string& options)
{
    QTreeWidgetItem* item = grid->topLevelItem(row);
    if (item == nullptr)
        return;
    item->setText(ScriptColumnId, Text(id));
    item->setText(ScriptColumnLabel, Text(label));
    item->setText(ScriptColumnOptions, Text(options));
    // The visible description is rebuilt from the new label and options so it matches the hidden
    // cells.
    item->setText(ScriptColumnDescription, Text(ScriptEntryDescription(label, options)));
}

int InsertScriptGridRow(QTreeWidget* grid, int afterRow)
{
    ScriptEntryRow row;
    row.enabled = true;
    // With 3 rows, afterRow 1 inserts at 2; afterRow -1 or 3 appends at 3.
    const int index = RowInGrid(grid, afterRow) ? afterRow + 1 : grid->topLevelItemCount();
    grid->insertTopLevelItem(index, NewRow(row));
    return index;
}

QString ScriptGridToText(const QTreeWidget* grid)
{
    return QString::fromStdString(ScriptRowsToText(ScriptGridRows(grid)));
}

void ScriptGridFromText(QTreeWidget* grid, const QString& text)
{
    // Replaces every row with the entries parsed from the text.
    SetScriptGridRows(grid, ScriptRowsFromText(text.toStdString()));
}

bool ScriptGridRowChecked(const QTreeWidget* grid, int row)
{
    const QTreeWidgetItem* item = grid->topLevelItem(row);
    return item != nullptr && item->checkState(ScriptColumnEnabled) == Qt::Checked;
}

void EnforceSingleOutputScript(QTreeWidget* grid, int row)
{
    // Unchecking a row, or a row outside the grid, changes nothing. Checking row 2 while row 0 is
    // checked unchecks row 0.
    if (!ScriptGridRowChecked(grid, row))
        return;
    for (int other = 0; other < grid->topLevelItemCount(); ++other)
        if (other != row)
            grid->topLevelItem(other)->setCheckState(ScriptColumnEnabled, Qt::Unchecked);
}
