#pragma once

// Grid cells drawn from a bounded part of their text (ShownCellText.h): a cell that
// holds an item of 1 MB is painted and measured as fast as an ordinary one. The item
// keeps its whole text for every reader of the item.

#include <QStyledItemDelegate>

class TBoundedCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Paint and size hint both take the cell's text from here.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
