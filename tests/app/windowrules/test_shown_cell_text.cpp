/*
 * Checks that ShownCellText and ShownTipText keep a text up to their limits and otherwise cut it
 * there and add an ellipsis. The cut moves back rather than split a UTF-16 pair or leave a letter
 * without its combining marks.
 */
#include <gtest/gtest.h>

#include "ShownCellText.h"

namespace {

constexpr qsizetype N = ShownCellChars;
const QChar kEllipsis(0x2026);

TEST(ShownCellText, KeepsShortTextsAndCutsLongOnesAfterTheLimit)
{
    const QString limit(N, QLatin1Char('a'));
    EXPECT_EQ(ShownCellText(QString()), QString());
    EXPECT_EQ(ShownCellText(limit), limit);

    // The megabyte tail shows the result is bounded by the limit however long the input is.
    const QString item = QString(N, QLatin1Char('b')) + QString(1024 * 1024, QLatin1Char('c'));
    EXPECT_EQ(ShownCellText(item), QString(N, QLatin1Char('b')) + kEllipsis);
    EXPECT_EQ(ShownCellText(limit + QLatin1Char('x')), limit + kEllipsis);

    const QString tip(ShownTipChars, QLatin1Char('t'));
    EXPECT_EQ(ShownTipText(tip), tip);
    EXPECT_EQ(ShownTipText(tip + item), tip + kEllipsis);
}

TEST(ShownCellText, NeverPartsACharacterAtTheCut)
{
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // two halves in UTF-16
    const QString acute = QString::fromUtf8("\xCC\x81");        // a combining mark
    struct Case {
        const char* name;
        QString text;
        QString shown;
    };
    // With N minus one letters before it, the next character starts at the limit, so a two-unit
    // face, or an "e" whose marks lie past the cut, is dropped whole.
    const QString before(N - 1, QLatin1Char('a'));
    const Case cases[] = {
        {"two halves across the cut", before + face + QLatin1Char('z'), before + kEllipsis},
        {"two halves before the cut", QString(N - 2, QLatin1Char('a')) + face + QLatin1Char('z'),
         QString(N - 2, QLatin1Char('a')) + face + kEllipsis},
        {"combining marks after the cut", before + QLatin1Char('e') + acute + acute + QLatin1Char('z'),
         before + kEllipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownCellText(c.text), c.shown);
    }
}

} // namespace
