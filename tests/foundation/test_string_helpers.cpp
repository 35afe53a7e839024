/*
 * Table-driven tests for the small string helpers: splitting a field at its first or last unquoted
 * delimiter, and a view-based walker that must agree with it step by step. Also covered are
 * trimming the four whitespace characters, file and network-path checks, ASCII lower-casing,
 * 32-bit number parsing, counted replacement, trailing-slash removal and a saturating absolute
 * value. Many cases include UTF-8 bytes to show that bytes above 127 pass through untouched.
 */
#include <climits>
#include <initializer_list>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "Kvutils_mini.h"
#include "TempFolder.h"

namespace {

// One input together with the expected return value, the popped field and the text left behind.
struct SplitCase {
    std::string text;
    char delimiter;
    bool result;
    std::string field;
    std::string rest;
};

using PopFunction = bool (*)(std::string&, std::string&, char);

// Runs each case on a copy of its text.
void ExpectSplits(PopFunction pop, std::initializer_list<SplitCase> cases)
{
    for (const SplitCase& c : cases) {
        SCOPED_TRACE("text '" + c.text + "'");
        std::string text = c.text;
        // The field starts as "stale" so that a function which leaves it untouched, even when it
        // returns false, fails the check.
        std::string field = "stale";
        EXPECT_EQ(pop(text, field, c.delimiter), c.result);
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(text, c.rest);
    }
}

TEST(PopFirstField, SplitsAtFirstUnquotedDelimiter)
{
    // Field and rest come back trimmed of blanks. Quotes protect a delimiter and stay in the
    // field, and an unclosed quote takes the rest of the text. Text of blanks only still returns
    // true with an empty field; only "" returns false.
    ExpectSplits(PopFirstField, {
    SplitCase{" a , b , c ", ',', true, "a", "b , c"},
    SplitCase{"\"x,y\",z", ',', true, "\"x,y\"", "z"},
    SplitCase{",b", ',', true, "", "b"},
    SplitCase{"a,", ',', true, "a", ""},
    SplitCase{"abc", ',', true, "abc", ""},
    SplitCase{"   ", ',', true, "", ""},
    SplitCase{"", ',', false, "", ""},
    SplitCase{"\"a,b", ',', true, "\"a,b", ""},
    SplitCase{"caf\xC3\xA9|th\xC3\xA9", '|', true, "caf\xC3\xA9", "th\xC3\xA9"}});
}

// The walker must give, field after field, what repeated PopFirstField gives, and
// leave what PopFirstField leaves, for every text a list can hold.
TEST(TakeFirstField, WalksATextAsRepeatedPopFirstFieldDoes)
{
    // The texts include unclosed and inner quotes, empty quoted fields, blank-only text and runs
    // of delimiters; each is split at three delimiters.
    const std::string texts[] = {
        "", "   ", "a", " a , b , c ", ",,a,,", "a,", ",", "\"x,y\",z", "\"open,quote", "a\"b,c\"d,e",
        " \t\r\n", "\n\n@\n", " 1 . 2 .. 3 .", "caf\xC3\xA9 , th\xC3\xA9 ", "a , \"\" , \"\"\" , b",
    };
    for (const std::string& text : texts) {
        for (const char delimiter : {',', '.', '\n'}) {
            SCOPED_TRACE("text '" + text + "' at '" + std::string(1, delimiter) + "'");
            std::string popped = text;
            std::string_view rest = text;
            // Twenty steps is more than any of these texts has fields, so a pair that never
            // returns false still ends.
            for (int step = 0; step < 20; ++step) {
                std::string expected = "stale";
                std::string_view field = "stale";
                const bool more = PopFirstField(popped, expected, delimiter);
                // ASSERT stops the walk at the first disagreement, so later steps are not compared
                // against texts that already differ.
                ASSERT_EQ(TakeFirstField(rest, field, delimiter), more);
                EXPECT_EQ(field, expected);
                EXPECT_EQ(rest, popped);
                if (!more)
                    break;
            }
        }
    }
}

TEST(PopLastField, SplitsAtLastUnquotedDelimiter)
{
    // With no delimiter the whole text is the field and the rest is empty; ".profile" yields
    // "profile" with an empty rest, and a quoted trailing part keeps its inner dot.
    ExpectSplits(PopLastField, {
    SplitCase{"C:\\dir\\file.txt", '\\', true, "file.txt", "C:\\dir"},
    SplitCase{"/data/dir/file.txt", '/', true, "file.txt", "/data/dir"},
    SplitCase{"archive", '.', true, "archive", ""},
    SplitCase{"a.\"b.c\"", '.', true, "\"b.c\"", "a"},
    SplitCase{".profile", '.', true, "profile", ""},
    SplitCase{"x.", '.', true, "", "x"},
    SplitCase{"", '.', false, "", ""},
    SplitCase{"r\xC3\xA9sum\xC3\xA9.txt", '.', true, "txt", "r\xC3\xA9sum\xC3\xA9"}});
}

TEST(TrimWhitespace, RemovesOnlyTheFourWhitespaceCharacters)
{
    std::string text = " \t\r\nabc def\n\r\t ";
    TrimWhitespace(text);
    EXPECT_EQ(text, "abc def");

    // Vertical tab is not one of the four characters, so it stays.
    std::string withVerticalTab = "\vx\v";
    TrimWhitespace(withVerticalTab);
    EXPECT_EQ(withVerticalTab, "\vx\v");

    std::string blanks = " \t ";
    TrimWhitespace(blanks);
    EXPECT_EQ(blanks, "");

    // The UTF-8 bytes of 'é' are not whitespace and stay.
    std::string highBytes = " \xC3\xA9 ";
    TrimWhitespace(highBytes);
    EXPECT_EQ(highBytes, "\xC3\xA9");
}

TEST(FileExistsPath, FilesOnlyAndNetworkPathsAssumed)
{
    TempFolder dir;
    const std::string file = dir.write("f.txt", "x");
    EXPECT_TRUE(FileExistsPath(file.c_str()));
    EXPECT_FALSE(FileExistsPath(dir.path().c_str()));
    EXPECT_FALSE(FileExistsPath(dir.file("missing").c_str()));
    EXPECT_FALSE(FileExistsPath(""));
    // A path starting with two backslashes is reported as existing without looking at the disk;
    // the same path with forward slashes is checked and found missing.
    EXPECT_TRUE(FileExistsPath("\\\\server\\share\\nothing"));
    EXPECT_FALSE(FileExistsPath("//server/share/nothing"));
}

TEST(IsNetworkPath, OnlyALiteralLeadingDoubleBackslash)
{
    EXPECT_TRUE(IsNetworkPath("\\\\srv"));
    EXPECT_FALSE(IsNetworkPath("//srv"));
    EXPECT_FALSE(IsNetworkPath("\\x"));
    EXPECT_FALSE(IsNetworkPath(""));
}

TEST(LowerCaseAscii, LeavesBytesAbove127Alone)
{
    // Only A to Z change; '@', '[' and '`' sit right next to the letters in ASCII (64, 91 and 96)
    // and must stay.
    EXPECT_EQ(LowerCaseAscii("AbC-Z@[`"), "abc-z@[`");
    // 'É' is the bytes C3 89 and is left as it is; only the plain 'T' is lowered.
    EXPECT_EQ(LowerCaseAscii("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");
}

struct AtolCase {
    const char* text;
    int32_t value;
};

TEST(SafeAtol, ReadsLikeAtolWithin32Bits)
{
    // Out-of-range values give 0 rather than the nearest end of the 32-bit range: 2147483648 is
    // INT32_MAX + 1 and reads as 0.
    const AtolCase cases[] = {
    AtolCase{" 42abc", 42},
    AtolCase{"-7", -7},
    AtolCase{"x", 0},
    AtolCase{"+15", 15},
    AtolCase{"", 0},
    AtolCase{"2147483647", INT32_MAX},
    AtolCase{"-2147483648", INT32_MIN},
    AtolCase{"2147483648", 0},
    AtolCase{"-2147483649", 0},
    AtolCase{"99999999999999999999999", 0}};
    for (const AtolCase& c : cases)
        EXPECT_EQ(SafeAtol(c.text), c.value) << "text '" << c.text << "'";
}

TEST(SafeAtol, NullIsZero)
{
    EXPECT_EQ(SafeAtol(nullptr), 0);
}

TEST(ReplaceAll, CountsAndNeverSearchesInsertedText)
{
    std::string text = "aaa";
    // Three replacements and not an endless loop: searching resumes after each inserted "aa".
    EXPECT_EQ(ReplaceAll(text, "a", "aa"), 3);
    EXPECT_EQ(text, "aaaaaa");

    std::string none = "abc";
    EXPECT_EQ(ReplaceAll(none, "x", "y"), 0);
    EXPECT_EQ(none, "abc");

    std::string shrink = "%A%%A%";
    // "%A%%A%" holds two matches that do not overlap, and both are removed.
    EXPECT_EQ(ReplaceAll(shrink, "%A%", ""), 2);
    EXPECT_EQ(shrink, "");
}

TEST(ReplaceAll, EmptySearchTextChangesNothing)
{
    std::string text = "abc";
    EXPECT_EQ(ReplaceAll(text, "", "x"), 0);
    EXPECT_EQ(text, "abc");
}

TEST(StripTrailingSlash, RemovesOneSlashFromTextsOfTwoOrMore)
{
    const std::pair<std::string, std::string> cases[] = {
        {"\\", "\\"}, {"/", "/"}, {"C:\\dir\\", "C:\\dir"}, {"a//", "a/"}, {"/data/", "/data"}, {"", ""}};
    for (const auto& [in, out] : cases) {
        std::string path = in;
        StripTrailingSlash(path);
        EXPECT_EQ(path, out) << in;
    }
}

TEST(AbsoluteValue, SaturatesAtTheSmallestInteger)
{
    EXPECT_EQ(AbsoluteValue(-5), 5);
    EXPECT_EQ(AbsoluteValue(5), 5);
    EXPECT_EQ(AbsoluteValue(0), 0);
    // -INT32_MIN does not fit in 32 bits, so the result is clamped to INT32_MAX.
    EXPECT_EQ(AbsoluteValue(INT32_MIN), INT32_MAX);
}

} // namespace
