/*
 * Checks BoundedHeadAndTail and TBoundedText, which keep a head and a tail of a text and replace
 * the middle with a marker stating how many bytes were left out. TBoundedText builds the same
 * result from appended pieces and counts the left-out bytes. The cuts must fall between UTF-8
 * characters however the text arrives.
 */
#include <gtest/gtest.h>

#include "BoundedText.h"

namespace {

std::string Repeated(const std::string& piece, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST(BoundedText, KeepsSmallTextWhole)
{
    const struct {
        const char* name;
        std::string text;
    } cases[] = {{"empty", ""}, {"short", "a line\r\n"}, {"exactly the bound", Repeated("x", 20)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Head 10 plus tail 10 allows 20 bytes, so the "exactly the bound" text of 20 stays whole.
        EXPECT_EQ(BoundedHeadAndTail(c.text, 10, 10), c.text);
        TBoundedText bounded(10, 10);
        for (char ch : c.text)
            bounded.Append(std::string(1, ch));
        EXPECT_EQ(bounded.Text(), c.text);
        // Nothing cut means zero bytes counted.
        EXPECT_EQ(bounded.LeftOutBytes(), 0u);
    }
}

TEST(BoundedText, KeepsHeadAndTailAndCountsWhatIsLeftOut)
{
    const std::string text = "HEAD" + Repeated("-", 1000) + "TAIL";
    // 1008 bytes with head 4 and tail 4 keep "HEAD" and "TAIL". The 1000 dashes are counted in a
    // marker line, with "\r\n" on each side.
    const std::string expected = "HEAD\r\n[... 1000 bytes of output left out ...]\r\nTAIL";
    EXPECT_EQ(BoundedHeadAndTail(text, 4, 4), expected);
    // Piece by piece, in pieces that straddle the head and trigger the tail's trim.
    TBoundedText bounded(4, 4);
    for (size_t at = 0; at < text.size(); at += 3)
        bounded.Append(text.substr(at, 3));
    EXPECT_EQ(bounded.Text(), expected);
    EXPECT_EQ(bounded.LeftOutBytes(), 1000u);
    // After Clear the next Append starts a fresh, uncut text.
    bounded.Clear();
    bounded.Append("new");
    EXPECT_EQ(bounded.Text(), "new");
}

TEST(BoundedText, CutsNeverSplitACharacter)
{
    // "é" is two bytes: a cut after 3 or before the last 3 bytes would fall inside one.
    const std::string text = "\xc3\xa9\xc3\xa9" + Repeated("-", 50) + "\xc3\xa9\xc3\xa9";
    const std::string bounded = BoundedHeadAndTail(text, 3, 3);
    // 58 bytes: a 3-byte head would split the second "é", so 2 bytes are kept at each end and 58 -
    // 4 = 54 are counted.
    EXPECT_EQ(bounded, "\xc3\xa9\r\n[... 54 bytes of output left out ...]\r\n\xc3\xa9");
}

// A character may arrive in pieces, one Append each: the head's cut must still fall
// between characters, wherever the pieces were cut.
TEST(BoundedText, CharactersSplitOverAppendsAreNeverCut)
{
    const std::string characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    for (const std::string& character : characters) {
        // Leads of 0 to 3 bytes move the characters across the 4-byte head bound at every offset.
        for (std::size_t lead = 0; lead < 4; ++lead) {
            const std::string text = std::string(lead, 'h') + character + character + Repeated("-", 40) + character;
            const std::string whole = BoundedHeadAndTail(text, 4, 4);
            // Every split point of two appends, including the empty pieces at 0 and at the end,
            // must match the single-call result.
            for (std::size_t split = 0; split <= text.size(); ++split) {
                SCOPED_TRACE(std::to_string(character.size()) + "-byte characters after " + std::to_string(lead) +
                             " bytes, split at " + std::to_string(split));
                TBoundedText bounded(4, 4);
                bounded.Append(text.substr(0, split));
                bounded.Append(text.substr(split));
                EXPECT_EQ(bounded.Text(), whole);
            }
            TBoundedText byteByByte(4, 4);
            for (char c : text)
                byteByByte.Append(std::string(1, c));
            EXPECT_EQ(byteByByte.Text(), whole);
        }
    }
}

TEST(BoundedText, MegabytesShrinkToTheBound)
{
    // The default part size for head and tail is used.
    TBoundedText bounded;
    const std::string line = Repeated("0123456789", 10) + "\n";
    for (int i = 0; i < 50000; ++i)
        bounded.Append(line);
    const std::string text = bounded.Text();
    EXPECT_LE(text.size(), 2 * TBoundedText::DefaultPartSize + 100);
    // 50000 lines of 101 bytes are 5050000 bytes. All are ASCII, so exactly twice DefaultPartSize
    // is kept, and the +100 in the check above leaves room for the marker.
    EXPECT_EQ(bounded.LeftOutBytes(), 50000 * line.size() - 2 * TBoundedText::DefaultPartSize);
    EXPECT_NE(text.find(" bytes of output left out ...]"), std::string::npos);
}

} // namespace
