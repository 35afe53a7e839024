/*
 * Shortens the style option's text, not the item's, when it exceeds ShownCellChars characters.
 */
#include "BoundedCellDelegate.h"

#include "ShownCellText.h"

void TBoundedCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->text.size() > ShownCellChars)
        option->text = ShownCellText(option->text);
}
