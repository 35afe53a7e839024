#include "ReviewGrids.h"

#include <memory>

#include <QHeaderView>
#include <QTreeWidget>

#include "BoundedCellDelegate.h"
#include "HtmlCellDelegate.h"
#include "ShownCellText.h"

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
    grid->setUniformRowHeights(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every column keeps the width it was given (the settings keep them between runs):
    // a stretched last column would come back wider than it was stored. Spare width
    // stays empty.
    grid->header()->setStretchLastSection(false);
    // An item of 1 MB fills a label, a title, an address and an excerpt: a cell shows
    // the beginning of such a text, or each paint of the page lays it out whole.
    grid->setItemDelegate(new TBoundedCellDelegate(grid));
}

// A row of the result grid that reads its texts from the row it shows, shared by all
// rows of one fill: a run fills a thousand rows, and the view only ever asks for the
// texts of the rows on screen. What is set on the item itself (the score, the box, a
// text set later) comes first. The excerpt's tip, its plain text, takes a rich-text
// parse, so it is made when first asked for and kept.
class TResultItem : public QTreeWidgetItem
{
public:
    TResultItem(std::shared_ptr<const std::vector<TResultGridRow>> rows, std::size_t index)
        : m_rows(std::move(rows)), m_index(index)
    {
    }

    QVariant data(int column, int role) const override
    {
        QVariant stored = QTreeWidgetItem::data(column, role);
        if (stored.isValid())
            return stored;
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return ShownText(column);
        if (role == Qt::ToolTipRole)
            return TipText(column);
        return stored;
    }

private:
    const TResultGridRow& Row() const { return (*m_rows)[m_index]; }

    QVariant ShownText(int column) const
    {
        switch (column) {
        case ResultColumnIndex: return QString::number(Row().number);
        case ResultColumnGroup: return Text(Row().labelText);
        case ResultColumnUrl: return Text(Row().url);
        case ResultColumnExcerpt: return Text(Row().excerpthtml);
        case ResultColumnOther: return Text(Row().other);
        default: return {};
        }
    }

    QVariant TipText(int column) const
    {
        switch (column) {
        case ResultColumnGroup: return TipOf(Row().labelText);
        case ResultColumnUrl: return TipOf(Row().url);
        case ResultColumnExcerpt: return ExcerptTip();
        default: return {};
        }
    }

    static QVariant TipOf(const std::string& text)
    {
        if (text.empty())
            return {};
        return PlainToolTip(ShownTipText(Text(text)));
    }

    QVariant ExcerptTip() const
    {
        const QString excerpt = text(ResultColumnExcerpt);
        if (excerpt.isEmpty())
            return {};
        if (!m_excerptTipMade || excerpt != m_excerptOfTip) {
            m_excerptOfTip = excerpt;
            // Cut before the HTML is read: its plain text is no longer than the cut.
            m_excerptTip = PlainToolTip(QuietPlainText(ShownTipText(excerpt)));
            m_excerptTipMade = true;
        }
        return m_excerptTip;
    }

    std::shared_ptr<const std::vector<TResultGridRow>> m_rows;
    std::size_t m_index = 0;
    mutable bool m_excerptTipMade = false;
    mutable QString m_excerptOfTip;
    mutable QString m_excerptTip;
};

QTreeWidgetItem* NewResultItem(const std::shared_ptr<const std::vector<TResultGridRow>>& rows, std::size_t index)
{
    auto* item = new TResultItem(rows, index);
    const TResultGridRow& row = (*rows)[index];
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A group's box shows its state only: rules select results by title and address,
    // so a group has nothing a check could express.
    if (!row.group)
        flags |= Qt::ItemIsUserCheckable;
    item->setFlags(flags);
    SetResultRowScore(item, row.score, row.enabled);
    return item;
}

} // namespace

QString GridColumnName(const QTreeWidget* grid, int column)
{
    return grid->headerItem()->data(column, Qt::UserRole).toString();
}

int GridColumnByName(const QTreeWidget* grid, const QString& name)
{
    for (int column = 0; column < grid->columnCount(); ++column)
        if (GridColumnName(grid, column) == name)
            return column;
    return -1;
}

void SetUpParsedInputGrid(QTreeWidget* grid)
{
    SetColumns(grid, kParsedColumns);
    grid->setRootIsDecorated(false);
    grid->setColumnWidth(ParsedColumnIndex, 40);
    grid->setColumnWidth(ParsedColumnLabel, 180);
    grid->setColumnWidth(ParsedColumnSearch, 300);
    grid->setColumnWidth(ParsedColumnOther, 160);
}

void SetUpResultGrid(QTreeWidget* grid)
{
    SetColumns(grid, kResultColumns);
    grid->setTreePosition(ResultColumnGroup);
    grid->setColumnHidden(ResultColumnTitle, true);
    grid->setColumnWidth(ResultColumnIndex, 40);
    grid->setColumnWidth(ResultColumnEnable, 24);
    grid->setColumnWidth(ResultColumnGroup, 180);
    grid->setColumnWidth(ResultColumnScore, 50);
    grid->setColumnWidth(ResultColumnUrl, 160);
    grid->setColumnWidth(ResultColumnExcerpt, 240);
    grid->setItemDelegateForColumn(ResultColumnExcerpt, new THtmlCellDelegate(grid));
}

void SetParsedInputGridRows(QTreeWidget* grid, const std::vector<TParsedInputRow>& rows)
{
    grid->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* item = new QTreeWidgetItem;
        item->setText(ParsedColumnIndex, QString::number(i));
        item->setText(ParsedColumnLabel, Text(rows[i].label));
        item->setText(ParsedColumnSearch, Text(rows[i].search));
        item->setText(ParsedColumnOther, Text(rows[i].other));
        items << item;
    }
    grid->addTopLevelItems(items);
}

std::vector<QTreeWidgetItem*> SetResultGridRows(QTreeWidget* grid, std::vector<TResultGridRow> rows)
{
    grid->clear();
    const auto shared = std::make_shared<const std::vector<TResultGridRow>>(std::move(rows));
    std::vector<QTreeWidgetItem*> added;
    added.reserve(shared->size());
    QList<QTreeWidgetItem*> groups;
    QTreeWidgetItem* group = nullptr;
    for (std::size_t i = 0; i < shared->size(); ++i) {
        QTreeWidgetItem* item = NewResultItem(shared, i);
        item->setData(ResultColumnIndex, Qt::UserRole, static_cast<int>(added.size()));
        added.push_back(item);
        if ((*shared)[i].group) {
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
    for (std::size_t i = 0; i < items.size() && i < rows.size(); ++i)
        SetResultRowScore(items[i], rows[i].score, rows[i].enabled);
}

void SetResultRowScore(QTreeWidgetItem* item, int32_t score, bool enabled)
{
    const QString text = QString::number(score);
    if (item->text(ResultColumnScore) != text)
        item->setText(ResultColumnScore, text);
    const Qt::CheckState state = enabled ? Qt::Checked : Qt::Unchecked;
    if (item->data(ResultColumnEnable, Qt::CheckStateRole).isNull() || item->checkState(ResultColumnEnable) != state)
        item->setCheckState(ResultColumnEnable, state);
}
