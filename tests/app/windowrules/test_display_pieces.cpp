#include <gtest/gtest.h>

#include "DisplayPieces.h"

namespace {

constexpr qsizetype L = LongLineChars;

QString Repeated(char c, qsizetype count)
{
    return QString(count, QLatin1Char(c));
}

// The text again, every added break taken out.
QString WithoutBreaks(const TDisplayPieces& shown)
{
    QString text = shown.text;
    for (auto it = shown.breaks.rbegin(); it != shown.breaks.rend(); ++it)
        text.remove(*it, 1);
    return text;
}

qsizetype LongestParagraph(const QString& text)
{
    qsizetype longest = 0;
    qsizetype length = 0;
    for (const QChar c : text) {
        length = IsParagraphEnd(c) ? 0 : length + 1;
        longest = std::max(longest, length);
    }
    return longest;
}

TEST(DisplayPieces, CutsOnlyLinesLongerThanTheLimitAndGivesTheTextBack)
{
    struct Case {
        const char* name;
        QString text;
        size_t breaks;
    };
    const QString unbroken = Repeated('x', 3 * L + 100);
    const Case cases[] = {
        {"short lines", QStringLiteral("one\ntwo\r\nthree"), 0},
        {"a line of exactly the limit", Repeated('x', L) + QStringLiteral("\n") + Repeated('y', L), 0},
        {"one character over", Repeated('x', L + 1), 1},
        {"an unbroken line of three and a bit", unbroken, 3},
        {"every line end starts afresh",
         Repeated('a', L) + QStringLiteral("\r") + Repeated('b', L) + QChar(0x2029) + Repeated('c', L) +
             QStringLiteral("\r\n") + Repeated('d', L),
         0},
        {"two long lines", Repeated('a', L + 5) + QStringLiteral("\n") + Repeated('b', 2 * L + 5), 3},
        {"words", QStringLiteral("lorem ipsum dolor ").repeated(1000), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TDisplayPieces shown = DisplayPieces(c.text);
        EXPECT_EQ(shown.breaks.size(), c.breaks);
        EXPECT_EQ(WithoutBreaks(shown), c.text);
        EXPECT_LE(LongestParagraph(shown.text), L);
        for (const qsizetype at : shown.breaks)
            EXPECT_EQ(shown.text.at(at), QLatin1Char('\n'));
    }
}

TEST(DisplayPieces, PieceEndsAfterABlankOfItsSecondHalfOrKeepsACharacterWhole)
{
    // A blank in the second half: the piece ends right after it.
    const QString words = Repeated('a', L - 10) + QStringLiteral(" ") + Repeated('b', 100);
    EXPECT_EQ(DisplayPieces(words).breaks, std::vector<qsizetype>{L - 9});

    // A blank only in the first half is too early: the piece is cut at the limit.
    const QString early = Repeated('a', 10) + QStringLiteral("\t") + Repeated('b', L);
    EXPECT_EQ(DisplayPieces(early).breaks, std::vector<qsizetype>{L});

    // A character of two UTF-16 halves astride the limit moves whole to the next piece.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600
    const QString pair = Repeated('a', L - 1) + emoji + Repeated('b', 10);
    const TDisplayPieces shownPair = DisplayPieces(pair);
    ASSERT_EQ(shownPair.breaks, std::vector<qsizetype>{L - 1});
    EXPECT_TRUE(shownPair.text.at(L).isHighSurrogate());

    // So does a letter with its combining mark.
    const QString marked = Repeated('a', L - 1) + QStringLiteral("e\u0301") + Repeated('b', 10);
    EXPECT_EQ(DisplayPieces(marked).breaks, std::vector<qsizetype>{L - 1});
}

TEST(LineLength, LongLinesWithAndWithoutBlanks)
{
    struct Case {
        const char* name;
        QString line;
        TLineLength expected;
    };
    const QString word = Repeated('w', L);
    const Case cases[] = {
        {"empty", QString(), TLineLength::Short},
        {"at the limit", Repeated('x', L), TLineLength::Short},
        {"words", QStringLiteral("lorem ipsum ").repeated(1000), TLineLength::Long},
        {"runs of the limit between blanks", word + QStringLiteral(" ") + word + QStringLiteral("\t") + word,
         TLineLength::Long},
        {"one run over the limit", QStringLiteral("a b ") + word + QStringLiteral("w c"), TLineLength::Unbroken},
        {"an inline image", Repeated('Q', 3 * L), TLineLength::Unbroken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LineLengthOf(c.line), c.expected);
    }
}

TEST(DisplayBreaks, SourceTextDropsAddedBreaksAndKeepsEveryOtherCharacter)
{
    // The document "ab|cd" + "\n" + "e f" where | is an added break at position 2 and
    // the line feed a real one at 5: raw text separates paragraphs with U+2029.
    TDisplayBreaks breaks;
    breaks.Add({2}, 0);
    const QString raw = QStringLiteral("ab\u2029cd\u2029e\u00A0f\u2028g");
    EXPECT_EQ(breaks.SourceText(raw, 0), QStringLiteral("abcd\ne\u00A0f\u2028g"));
    // A stretch that begins later: positions count from its start.
    EXPECT_EQ(breaks.SourceText(QStringView(raw).sliced(1, 4), 1), QStringLiteral("bcd"));
    EXPECT_EQ(breaks.SourceText(QStringView(raw).sliced(3), 3), QStringLiteral("cd\ne\u00A0f\u2028g"));
    EXPECT_EQ(breaks.SourceText(QStringView(), 0), QString());
}

TEST(DisplayBreaks, EditsRemoveTheBreaksTheyCoverAndMoveThoseBehind)
{
    TDisplayBreaks breaks;
    breaks.Add({10, 20, 30}, 0);
    breaks.Add({5}, 35); // a later insertion at 35: its break stands at 40
    EXPECT_EQ(breaks.Count(), 4);
    EXPECT_TRUE(breaks.IsBreak(40));
    EXPECT_EQ(breaks.Before(20), 1);
    EXPECT_EQ(breaks.Before(21), 2);

    breaks.Edited(15, 6, 2); // removes 15..20, the break at 20 with it; 4 fewer behind
    EXPECT_EQ(breaks.Count(), 3);
    EXPECT_TRUE(breaks.IsBreak(10));
    EXPECT_FALSE(breaks.IsBreak(20));
    EXPECT_TRUE(breaks.IsBreak(26));
    EXPECT_TRUE(breaks.IsBreak(36));

    breaks.Edited(0, 0, 3); // an insertion before all of them
    EXPECT_TRUE(breaks.IsBreak(13));
    EXPECT_TRUE(breaks.IsBreak(39));

    breaks.Edited(0, 100, 0);
    EXPECT_TRUE(breaks.IsEmpty());
}

} // namespace
