/*
 * Cuts an overlong cell or tooltip text to a fixed count of characters and adds an ellipsis.
 */
#include "ShownCellText.h"

namespace {

QString ShownBeginning(const QString& text, qsizetype chars)
{
    if (text.size() <= chars)
        return text;
    qsizetype end = chars;
    // The cut backs up over low surrogates and combining marks; for example, with a low surrogate
    // at 2000, the cut keeps 1999.
    while (end > 1 && (text.at(end).isLowSurrogate() || text.at(end).isMark()))
        --end;
    return text.first(end) + QChar(0x2026);
}

} // namespace

QString ShownCellText(const QString& text)
{
    return ShownBeginning(text, ShownCellChars);
}

QString ShownTipText(const QString& text)
{
    return ShownBeginning(text, ShownTipChars);
}
