/*
 * Checks the result line format: parts are separated by "|||", each part is key=value, and the
 * known keys go into their own fields while every other part is kept in other. The same helpers
 * recognise comment lines, count content lines, take the first input items and build a key for
 * spotting duplicate results.
 */
#include <gtest/gtest.h>

#include "ResultLines.h"

namespace {

// In expected, the field order is label, search, url, linktitle, score, excerpthtml, other.
struct ParseCase {
    const char* line;
    ResultFields expected;
    int32_t score;
};

TEST(ResultLines, ParseResultLineSplitsKnownAndOtherFields)
{
    // The cases show the parsing rules. Spaces around keys and values are trimmed, and keys are
    // case-sensitive, so LABEL goes to other. A part without '=' becomes "note=". A repeated key
    // keeps its last value, and an empty trailing part is dropped. Only the first '=' splits, so
    // linktitle=A=B gives "A=B".
    const ParseCase cases[] = {
        {"label=Red Apple|||search=red apple", {"Red Apple", "red apple", "", "", "", "", ""}, 100},
        {"url = x.htm?q=1 |||score=-50", {"", "", "x.htm?q=1", "", "-50", "", ""}, -50},
        {"label=a|||search=b|||", {"a", "b", "", "", "", "", ""}, 100},
        {"LABEL=a|||note|||x=1", {"", "", "", "", "", "", "LABEL=a|||note=|||x=1"}, 100},
        {"label=a|||label=b", {"b", "", "", "", "", "", ""}, 100},
        {"score=abc", {"", "", "", "", "abc", "", ""}, 0},
        {"score=", {"", "", "", "", "", "", ""}, 100},
        {"score=+200", {"", "", "", "", "+200", "", ""}, 200},
        {"linktitle=A=B|||excerpthtml=<b>x</b>", {"", "", "", "A=B", "", "<b>x</b>", ""}, 100},
        {"/label=a", {"", "", "", "", "", "", "/label=a"}, 100},
        {"label=caf\xc3\xa9 \xe2\x82\xac|||z= y ", {"caf\xc3\xa9 \xe2\x82\xac", "", "", "", "", "", "z=y"}, 100},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.line);
        const ResultFields f = ParseResultLine(c.line);
        EXPECT_EQ(f.label, c.expected.label);
        EXPECT_EQ(f.search, c.expected.search);
        EXPECT_EQ(f.url, c.expected.url);
        EXPECT_EQ(f.linktitle, c.expected.linktitle);
        EXPECT_EQ(f.score, c.expected.score);
        EXPECT_EQ(f.excerpthtml, c.expected.excerpthtml);
        EXPECT_EQ(f.other, c.expected.other);
        // The score stays text in the fields. ResultScore gives 100 when it is empty or absent and
        // 0 when it is not a number, and it accepts a leading '+' ("+200" gives 200).
        EXPECT_EQ(ResultScore(f), c.score);
    }
}

TEST(ResultLines, CommentLines)
{
    const struct {
        const char* line;
        bool comment;
    } cases[] = {
        {"# label=a", true}, {"//label=a", true}, {"/label=a", false}, {"/", false},
        {"#", true},         {"", false},         {"label=#a", false},
    };
    // '#' alone starts a comment, but "/" needs a second slash. A '#' later in the line does not
    // count, and an empty line is not a comment.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(IsCommentLine(c.line), c.comment);
    }
}

TEST(ResultLines, CountAndFirstItemsSkipEmptyAndCommentLines)
{
    // Only "x=1" counts: the comment, the empty line and "//b" are skipped, and so is the "   # c"
    // below once its leading spaces are passed.
    EXPECT_EQ(CountContentLines("#a\r\n\r\nx=1\r\n//b"), 1);
    EXPECT_EQ(CountContentLines("\na\n\n   # c\n b \r\n"), 2);
    EXPECT_EQ(CountContentLines(""), 0);
    // The first n content lines are trimmed and each ends in "\r\n"; a count of 0 gives "".
    EXPECT_EQ(FirstInputItems("a\n# c\nb\nd", 2), "a\r\nb\r\n");
    EXPECT_EQ(FirstInputItems("\r\n  a  \r\n", 5), "a\r\n");
    EXPECT_EQ(FirstInputItems("a\nb", 0), "");
}

TEST(ResultLines, DuplicateKeyFollowsTheOptionAndFieldOrder)
{
    const struct {
        const char* line;
        bool sameUrlIsDuplicate;
        const char* key;
    } cases[] = {
        {"url=A.HTM|||label=Pear|||linktitle=T", true, "url=a.htm|||label=pear"},
        {"url=A.HTM|||label=Pear|||linktitle=T", false, "url=a.htm|||label=pear|||linktitle=t"},
        {"label=Pear|||url=A.HTM", true, "label=pear|||url=a.htm"},
        {"label=a|||label=B", true, "label=a|||label=b"},
        {"excerpthtml=x", true, ""},
        {"# note", true, ""},
        {"# x|||url=y|||label=z", true, ""},
        {"  //label=a|||url=b", true, ""},
        {"label=\xc3\x84pfel", true, "label=\xc3\xa4pfel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The key is label and url lower-cased, kept in the line's own order. linktitle is added
        // only when the same url alone does not make a duplicate. Lines with none of these, and
        // comment lines, give "". Repeated labels are both kept, and the lower-casing covers "Ä".
        EXPECT_EQ(ResultDuplicateKey(c.line, c.sameUrlIsDuplicate), c.key);
    }
}

} // namespace
