#include "KvWholeNumbers.h"

#include "Kvutils_mini.h"

bool ReadDigitsUpTo(std::string_view digits, int base, uint64_t most, uint64_t& value)
{
    if (digits.empty())
        return false;
    uint64_t read = 0;
    for (const char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0 || digit >= base)
            return false;
        const auto step = static_cast<uint64_t>(digit);
        // Checked before the step, so the value never overflows on its way to most.
        if (step > most || read > (most - step) / static_cast<uint64_t>(base))
            read = most;
        else
            read = read * static_cast<uint64_t>(base) + step;
    }
    value = read;
    return true;
}

std::optional<int64_t> ReadSaturatedDecimal(std::string_view text, int64_t lowest, int64_t highest)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The magnitude of the far end in the sign's direction, taken without overflow
    // (the smallest int64_t has no positive counterpart).
    const uint64_t most = negative ? (lowest >= 0 ? 0 : uint64_t{0} - static_cast<uint64_t>(lowest))
                                   : (highest <= 0 ? 0 : static_cast<uint64_t>(highest));
    uint64_t magnitude = 0;
    if (!ReadDigitsUpTo(text, 10, most, magnitude))
        return std::nullopt;
    int64_t value = 0;
    if (negative)
        value = magnitude == 0 ? 0 : static_cast<int64_t>(uint64_t{0} - magnitude);
    else
        value = static_cast<int64_t>(magnitude);
    if (value < lowest)
        return lowest;
    if (value > highest)
        return highest;
    return value;
}
