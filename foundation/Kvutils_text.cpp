// Text helpers of the window-code interface: splitting, safe file names, integer
// reading and variant text.

#include "Kvutils.h"
#include "KvWholeNumbers.h"
#include "Kvutils_commandparse.h"
#include "Kvutils_mini.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

// Length of a hexadecimal prefix ("$", "x", "X", "0x", "0X") at pos, 0 when none.
std::string::size_type HexPrefixLength(const std::string& text, std::string::size_type pos)
{
    if (pos < text.size() && (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X'))
        return 1;
    if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X'))
        return 2;
    return 0;
}

// Mirrors the class library's StrToInt: blanks, a sign, decimal or prefixed
// hexadecimal digits up to the end. A number beyond the signed 32-bit range counts as
// the end of the range in its sign's direction, never as no number: a limit typed
// too large still means "more than any".
bool ParseInt32(const std::string& text, int32_t& value)
{
    std::string::size_type pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    const std::string::size_type prefix = HexPrefixLength(text, pos);
    const int base = prefix > 0 ? 16 : 10;
    pos += prefix;
    if (pos >= text.size())
        return false;
    const uint64_t limit = negative ? uint64_t{1} << 31 : uint64_t{INT32_MAX};
    uint64_t magnitude = 0;
    if (!ReadDigitsUpTo(std::string_view(text).substr(pos), base, limit, magnitude))
        return false;
    const auto signedMagnitude = static_cast<int64_t>(magnitude);
    value = static_cast<int32_t>(negative ? -signedMagnitude : signedMagnitude);
    return true;
}

// The class library's general float format: up to 15 significant digits, "E" with an
// unpadded exponent for very large and very small values, "." as separator.
std::string FloatText(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    std::string text = buffer;
    const auto exponent = text.find('E');
    if (exponent == std::string::npos)
        return text;
    std::string mantissa = text.substr(0, exponent);
    std::string power = text.substr(exponent + 1);
    const bool negativePower = !power.empty() && power[0] == '-';
    if (!power.empty() && (power[0] == '+' || power[0] == '-'))
        power.erase(0, 1);
    const auto firstNonZero = power.find_first_not_of('0');
    power = firstNonZero == std::string::npos ? "0" : power.substr(firstNonZero);
    return mantissa + "E" + (negativePower ? "-" : "") + power;
}

} // namespace

std::string_view FrameworkTrimmedView(std::string_view text)
{
    auto isBlankOrControl = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && isBlankOrControl(text.back()))
        text.remove_suffix(1);
    while (!text.empty() && isBlankOrControl(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string FrameworkTrimmed(const std::string& text)
{
    return std::string(FrameworkTrimmedView(text));
}

bool TakeFirstPart(std::string_view& rest, std::string_view& part, std::string_view separator, bool trim)
{
    if (rest.empty()) {
        part = {};
        return false;
    }
    // Like the framework's Pos, an empty separator is never found, so a caller that
    // loops until the text is used up always ends.
    const auto pos = separator.empty() ? std::string_view::npos : rest.find(separator);
    if (pos == std::string_view::npos) {
        part = trim ? FrameworkTrimmedView(rest) : rest;
        rest = {};
        return true;
    }
    part = rest.substr(0, pos);
    rest.remove_prefix(pos + separator.size());
    if (trim) {
        part = FrameworkTrimmedView(part);
        rest = FrameworkTrimmedView(rest);
    }
    return true;
}

bool SplitFirstPart(std::string& text, std::string& part, const std::string& separator, bool trim)
{
    std::string_view rest = text;
    std::string_view taken;
    const bool any = TakeFirstPart(rest, taken, separator, trim);
    part.assign(taken);
    // rest views text itself; assign copes with a source inside its own string.
    text.assign(rest);
    return any;
}

std::string MakeSafeFileName(std::string name, bool blanksToo, bool dotsToo)
{
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '/' || byte == '\\')
            c = '-';
        else if (byte <= 13 || byte == '"' || byte == '*' || byte == ':' || byte == '<' || byte == '>'
                 || byte == '?' || byte == '|')
            c = '_';
        else if ((byte == ' ' && blanksToo) || (byte == '.' && dotsToo))
            c = '_';
    }
    return FrameworkTrimmed(name);
}

int32_t StrToIntDefault(const std::string& text, int32_t defaultValue)
{
    int32_t value = 0;
    if (text.empty() || !ParseInt32(text, value))
        return defaultValue;
    return value;
}

std::string VariantToText(const KvVariant& value)
{
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool flag) const { return flag ? "True" : "False"; }
        std::string operator()(int64_t number) const { return std::to_string(number); }
        std::string operator()(double number) const { return FloatText(number); }
        std::string operator()(const std::string& text) const { return text; }
    };
    return std::visit(Visitor{}, value);
}

void ReplaceAllPlain(std::string& text, const std::string& search, const std::string& replacement)
{
    ReplaceAll(text, search, replacement);
}
