#pragma once

// Whole numbers read from what the user types and from files. A number too large for
// the type it is read into counts as the largest value the type holds, and one too far
// below zero as the smallest: it keeps its direction and never wraps around to
// another value or to a default, so a threshold of 99999999999 still lets nothing
// through. A text that is no number stays no number, for the caller to treat as such.

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

// The value of digits of base 10 or 16 that make up the whole text, held at most:
// once it gets there it grows no further, however many digits follow. False for an
// empty text and for a character that is no digit of the base.
bool ReadDigitsUpTo(std::string_view digits, int base, uint64_t most, uint64_t& value);

// An optional "+" or "-" and decimal digits, nothing else (no blank), held within
// [lowest, highest]. Nothing when the text is no such number.
std::optional<int64_t> ReadSaturatedDecimal(std::string_view text, int64_t lowest, int64_t highest);

// The value held within the range of T.
template <std::signed_integral T>
T SaturatedTo(int64_t value)
{
    if (value < std::numeric_limits<T>::min())
        return std::numeric_limits<T>::min();
    if (value > std::numeric_limits<T>::max())
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

// ReadSaturatedDecimal within the range of T.
template <std::signed_integral T>
std::optional<T> ReadSaturatedDecimal(std::string_view text)
{
    const std::optional<int64_t> value =
        ReadSaturatedDecimal(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    if (!value)
        return std::nullopt;
    return static_cast<T>(*value);
}
