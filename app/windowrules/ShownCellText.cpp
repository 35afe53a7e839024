#include "ShownCellText.h"

QString ShownCellText(const QString& text)
{
    if (text.size() <= ShownCellChars)
        return text;
    qsizetype end = ShownCellChars;
    while (end > 1 && (text.at(end).isLowSurrogate() || text.at(end).isMark()))
        --end;
    return text.first(end) + QChar(0x2026);
}
