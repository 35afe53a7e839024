/*
 * Tests the text helpers from Kvutils: splitting at the first occurrence of a multi-character
 * separator with optional trimming, and a view-based walker that must match it step by step. Also
 * covered are building a file name from text, reading decimal and hexadecimal numbers clamped to
 * 32 bits, writing KvVariant values as text, and plain replacement. Each table pairs an input with
 * its expected result and is traced per case, so a failure names its input.
 */
#include <climits>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "Kvutils.h"
#include "Kvutils_commandparse.h"

namespace {

// One input with its separator and trim flag, plus the expected return value, the part split off
// and the text left behind.
struct SplitPartCase {
    std::string text;
    std::string separator;
    bool trim;
    bool result;
    std::string part;
    std::string rest;
};

TEST(SplitFirstPart, SplitsAtTheFirstSeparator)
{
    // Trimming removes blanks and control bytes such as 0x01 and 0x1F at both ends; without it,
    // spaces around the part stay. Only "" returns false. An empty separator gives the whole text
    // as the part and true.
    const SplitPartCase cases[] = {
        {"key=value=more", "=", true, true, "key", "value=more"},
        {"abc", "=", true, true, "abc", ""},
        {"", "=", true, false, "", ""},
        {" a ||| b ", "|||", true, true, "a", "b"},
        {" a ||| b ", "|||", false, true, " a ", " b "},
        {"|||b", "|||", false, true, "", "b"},
        {"a|||", "|||", false, true, "a", ""},
        {"\x01\t x \x1f", "=", true, true, "x", ""},
        {" caf\xC3\xA9 = th\xC3\xA9 ", "=", true, true, "caf\xC3\xA9", "th\xC3\xA9"},
        // An empty separator is never found, so loops over the text end.
        {"abc", "", false, true, "abc", ""},
    };
    for (const SplitPartCase& c : cases) {
        SCOPED_TRACE("text '" + c.text + "' at '" + c.separator + "'");
        std::string text = c.text;
        std::string part = "stale";
        EXPECT_EQ(SplitFirstPart(text, part, c.separator, c.trim), c.result);
        EXPECT_EQ(part, c.part);
        EXPECT_EQ(text, c.rest);
    }
}

// The walker must give, part after part, what repeated SplitFirstPart gives, and
// leave what SplitFirstPart leaves, with and without trimming.
TEST(TakeFirstPart, WalksATextAsRepeatedSplitFirstPartDoes)
{
    const std::string texts[] = {
        "", "  ", "a", "a\nb\n", "\n\n x \r\n\ty\n ", " a ||| b |||||| c ", "|||", "a=b=c", " = = ",
        "\x01x\x1f\nz", "caf\xC3\xA9\n th\xC3\xA9 ",
    };
    // The empty separator checks that the walker also handles a separator that is never found.
    const std::string separators[] = {"\n", "|||", "=", ""};
    for (const std::string& text : texts) {
        for (const std::string& separator : separators) {
            for (const bool trim : {true, false}) {
                SCOPED_TRACE("text '" + text + "' at '" + separator + "'" + (trim ? " trimmed" : ""));
                std::string split = text;
                std::string_view rest = text;
                // Twenty steps bound the walk even if neither function ever returns false.
                for (int step = 0; step < 20; ++step) {
                    std::string expected = "stale";
                    std::string_view part = "stale";
                    const bool more = SplitFirstPart(split, expected, separator, trim);
                    // ASSERT stops at the first disagreement, so later steps are not compared
                    // against texts that already differ.
                    ASSERT_EQ(TakeFirstPart(rest, part, separator, trim), more);
                    EXPECT_EQ(part, expected);
                    EXPECT_EQ(rest, split);
                    if (!more)
                        break;
                }
            }
        }
    }
}

struct SafeNameCase {
    std::string name;
    bool blanks;
    bool dots;
    std::string safe;
};

TEST(MakeSafeFileName, ReplacesWhatAFileNameCannotHold)
{
    // '/' and '\\' become '-'; ':', '?', '"', '*', '<', '>', '|', tab and CR become '_'. Control
    // bytes at the ends are cut, while those inside stay. With blanks set, end spaces become '_'
    // instead of being trimmed. With dots set, '.' becomes '_'; without it ".." stays as it is.
    const SafeNameCase cases[] = {
        {"a/b:c?.txt", false, false, "a-b_c_.txt"},
        {"a/b:c?.txt", false, true, "a-b_c__txt"},
        {" name ", false, false, "name"},
        {" name ", true, false, "_name_"},
        {"a\\b\"c*d<e>f|g", false, false, "a-b_c_d_e_f_g"},
        {"x\ty\rz", false, false, "x_y_z"},
        {"\x0Ex\x1F", false, false, "x"},
        {"in\x0Eside", false, false, "in\x0Eside"},
        {"r\xC3\xA9sum\xC3\xA9", true, true, "r\xC3\xA9sum\xC3\xA9"},
        {"..", false, false, ".."},
    };
    for (const SafeNameCase& c : cases) {
        SCOPED_TRACE("name '" + c.name + "'");
        EXPECT_EQ(MakeSafeFileName(c.name, c.blanks, c.dots), c.safe);
    }
}

struct IntCase {
    std::string text;
    int32_t value;
};

TEST(StrToIntDefault, ReadsDecimalAndHexadecimalHeldWithin32Bits)
{
    const int32_t fallBack = -99;
    // Hex can be written with "$", "x", "X", "0x" or "0X", and a sign applies to it. Leading
    // spaces and zeros are allowed. Trailing text, a trailing space, a lone sign or prefix, and a
    // leading tab all give the default. Trailing junk gives the default even when the digits also
    // overflow.
    const IntCase cases[] = {
        {"", fallBack},
        {"abc", fallBack},
        {"42", 42},
        {"  -17", -17},
        {"+8", 8},
        {"$1F", 31},
        {"x1f", 31},
        {"X10", 16},
        {"0x10", 16},
        {"-0X10", -16},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        // Beyond the range: its end in the direction of the sign, never the default.
        {"2147483648", INT32_MAX},
        {"99999999999", INT32_MAX},
        {"+99999999999999999999999999", INT32_MAX},
        {"-2147483649", INT32_MIN},
        {"-99999999999", INT32_MIN},
        {"$80000000", INT32_MAX},
        {"-0xFFFFFFFFFFFFFFFFFFFF", INT32_MIN},
        {"  00000000000000000000042", 42},
        {"99999999999x", fallBack},
        {"12 ", fallBack},
        {"1a", fallBack},
        {"-", fallBack},
        {"0x", fallBack},
        {"$G", fallBack},
        {"\t5", fallBack},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE("text '" + c.text + "'");
        EXPECT_EQ(StrToIntDefault(c.text, fallBack), c.value);
    }
}

TEST(VariantToText, WritesEachKindAsText)
{
    // An empty KvVariant gives "". Booleans are written as True and False. Doubles use their
    // shortest text, with an uppercase E and no plus sign or leading zeros in the exponent.
    EXPECT_EQ(VariantToText(KvVariant{}), "");
    EXPECT_EQ(VariantToText(KvVariant{true}), "True");
    EXPECT_EQ(VariantToText(KvVariant{false}), "False");
    EXPECT_EQ(VariantToText(KvVariant{int64_t{-1234567890123}}), "-1234567890123");
    EXPECT_EQ(VariantToText(KvVariant{1.5}), "1.5");
    EXPECT_EQ(VariantToText(KvVariant{0.1}), "0.1");
    EXPECT_EQ(VariantToText(KvVariant{1e20}), "1E20");
    EXPECT_EQ(VariantToText(KvVariant{2.5e-9}), "2.5E-9");
    EXPECT_EQ(VariantToText(KvVariant{std::string("caf\xC3\xA9")}), "caf\xC3\xA9");
}

TEST(ReplaceAllPlain, ReplacesEveryOccurrenceOnce)
{
    std::string text = "aaa";
    // Each original "a" is replaced exactly once, so three become six; an empty search text
    // changes nothing.
    ReplaceAllPlain(text, "a", "aa");
    EXPECT_EQ(text, "aaaaaa");
    std::string unchanged = "abc";
    ReplaceAllPlain(unchanged, "", "x");
    EXPECT_EQ(unchanged, "abc");
}

} // namespace
