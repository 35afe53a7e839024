#pragma once

// The settings store: sections of keys with their values, read from and written to
// an INI text file. The writer lays the file out byte for byte: sections and keys in
// ascending order (letters compared as upper case, every other byte by its code),
// "name=value" lines, one empty line after each section, CR LF line ends. Values are
// kept in their written form, so a key that nothing sets again goes back to the file
// exactly as it was read. Needs no window.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// A value as the reader understands its written form.
struct TIniValue {
    enum class Kind { Text, Number, Truth };
    Kind kind = Kind::Text;
    // Text: the text. Number: sign, digits and "." as written. Truth: unused.
    std::string text;
    bool truth = false;

    // A whole number, also from a text that is one; beyond 64 bits the largest or
    // smallest 64-bit value, by its sign.
    std::optional<int64_t> AsInteger() const;
    // "True" or "False" in any case, as a value or a text.
    std::optional<bool> AsTruth() const;
    // A number as its decimal text, a truth value as "True" or "False".
    std::string AsText() const;
};

TIniValue IniNumber(int64_t value);
TIniValue IniText(std::string text);

// Written forms.
std::string EncodeIniInteger(int64_t value);
// Empty; a plain text in double quotes; a text with a control character (or one that
// begins and ends with a double quote, which plain quotes would lose) as "text:" with
// "$$" and "$" + two hexadecimal digits.
std::string EncodeIniText(const std::string& text);
// A number as written, a truth value as True or False, a text as EncodeIniText.
std::string EncodeIniValue(const TIniValue& value);
// The value of a written form; every line form of the format is understood.
TIniValue DecodeIniValue(const std::string& written);

// Section and key order: without case, letters compared as upper case.
struct TIniNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class TIniStore
{
public:
    void Clear() { m_sections.clear(); }
    // Reads a whole file's bytes into the store: UTF-8 with or without a byte-order
    // mark, or UTF-16 with one. A later key of the same name replaces an earlier one.
    void ReadText(std::string_view bytes);
    // The file's bytes.
    std::string Text() const;

    // The written form of a key, if the store holds it.
    std::optional<std::string> Written(const std::string& section, const std::string& key) const;
    void SetWritten(const std::string& section, const std::string& key, const std::string& written);

private:
    using TKeys = std::map<std::string, std::string, TIniNameLess>;
    // One line of the file: a section header, a key of the current section, or
    // nothing the store keeps.
    void ReadLine(std::string_view line, TKeys*& section);

    std::map<std::string, TKeys, TIniNameLess> m_sections;
};
