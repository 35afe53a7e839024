/*
 * Tests the whole-number readers. ReadSaturatedDecimal accepts only an optional sign followed by
 * digits, clamping the value to the target type or to a given range. ReadDigitsUpTo reads digits
 * in a base but stops at a ceiling, and SaturatedTo clamps a value to a narrower type.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "KvWholeNumbers.h"

namespace {

// The expected results of reading the same text as int64_t and as int32_t; an empty optional means
// the text held no number.
struct DecimalCase {
    std::string text;
    std::optional<int64_t> asInt64;
    std::optional<int32_t> asInt32;
};

TEST(ReadSaturatedDecimal, HoldsANumberWithinTheTypeInTheDirectionOfItsSign)
{
    const std::optional<int64_t> none;
    // For example "2147483648" is one above INT32_MAX: int64_t holds it and int32_t clamps it.
    // Digit runs far beyond 64 bits clamp rather than fail, and leading zeros are accepted.
    // Spaces, a point, a hex prefix, trailing letters or a doubled sign give no value.
    const DecimalCase cases[] = {
        {"0", 0, 0},
        {"-0", 0, 0},
        {"+42", 42, 42},
        {"-17", -17, -17},
        {"2147483647", 2147483647, INT32_MAX},
        {"2147483648", 2147483648, INT32_MAX},
        {"99999999999", 99999999999, INT32_MAX},
        {"-99999999999", -99999999999, INT32_MIN},
        {"9223372036854775807", INT64_MAX, INT32_MAX},
        {"9223372036854775808", INT64_MAX, INT32_MAX},
        {"9999999999999999999", INT64_MAX, INT32_MAX},
        {"-9223372036854775808", INT64_MIN, INT32_MIN},
        {"-9223372036854775809", INT64_MIN, INT32_MIN},
        {"123456789012345678901234567890", INT64_MAX, INT32_MAX},
        {"-123456789012345678901234567890", INT64_MIN, INT32_MIN},
        {"0000000000000000000000000000007", 7, 7},
        // No number: left to the caller.
        {"", none, none},
        {"-", none, none},
        {"+", none, none},
        {" 5", none, none},
        {"5 ", none, none},
        {"1.5", none, none},
        {"0x10", none, none},
        {"99999999999a", none, none},
        {"--1", none, none},
    };
    for (const DecimalCase& c : cases) {
        SCOPED_TRACE("text '" + c.text + "'");
        EXPECT_EQ(ReadSaturatedDecimal<int64_t>(c.text), c.asInt64);
        EXPECT_EQ(ReadSaturatedDecimal<int32_t>(c.text), c.asInt32);
    }
}

// The range form clamps to [min, max]: "5" with min 10 gives 10, and a huge negative with min 0
// gives 0.
TEST(ReadSaturatedDecimal, HoldsWithinAGivenRange)
{
    EXPECT_EQ(ReadSaturatedDecimal("-99999999999", 0, 100), 0);
    EXPECT_EQ(ReadSaturatedDecimal("5", 10, 100), 10);
    EXPECT_EQ(ReadSaturatedDecimal("99999999999", -100, -10), -10);
    EXPECT_EQ(ReadSaturatedDecimal("50", 0, 100), 50);
}

TEST(ReadDigitsUpTo, StopsGrowingAtTheMostWithoutOverflow)
{
    uint64_t value = 0;
    // Twenty-four hex F's and 2^64 both exceed UINT64_MAX, and value stops there rather than
    // wrapping.
    EXPECT_TRUE(ReadDigitsUpTo("FFFFFFFFFFFFFFFFFFFFFFFF", 16, UINT64_MAX, value));
    EXPECT_EQ(value, UINT64_MAX);
    EXPECT_TRUE(ReadDigitsUpTo("18446744073709551616", 10, UINT64_MAX, value));
    EXPECT_EQ(value, UINT64_MAX);
    // A valid read returns true even when clamped: "255" under ceiling 200 gives 200.
    EXPECT_TRUE(ReadDigitsUpTo("255", 10, 200, value));
    EXPECT_EQ(value, 200u);
    EXPECT_TRUE(ReadDigitsUpTo("9", 10, 0, value));
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(ReadDigitsUpTo("7f", 16, 1000, value));
    EXPECT_EQ(value, 127u);
    // 'f' is no decimal digit, so base 10 fails, as does empty text.
    EXPECT_FALSE(ReadDigitsUpTo("7f", 10, 1000, value));
    EXPECT_FALSE(ReadDigitsUpTo("", 10, 1000, value));
}

TEST(SaturatedTo, HoldsAValueWithinASmallerType)
{
    EXPECT_EQ(SaturatedTo<int32_t>(int64_t{1} << 40), INT32_MAX);
    EXPECT_EQ(SaturatedTo<int32_t>(-(int64_t{1} << 40)), INT32_MIN);
    EXPECT_EQ(SaturatedTo<int32_t>(-5), -5);
}

} // namespace
