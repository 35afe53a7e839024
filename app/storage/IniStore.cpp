/*
 * Parses INI bytes into the case-insensitive section map and writes them back, holding each value
 * in its written form. ReadText picks the decoding by byte-order mark and hands every line to
 * ReadLine, which carries a pointer to the current section's keys from line to line.
 * DecodeIniValue tells the forms apart by shape in a fixed order.
 */
#include "IniStore.h"

#include <charconv>
#include <cstdio>

#include <QStringDecoder>

#include "KvWholeNumbers.h"
#include "Kvutils_commandparse.h"
#include "Kvutils_mini.h"

namespace {

bool IsControl(unsigned char c)
{
    return c < 32;
}


unsigned char UpperAscii(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperAscii(static_cast<unsigned char>(a[i])) != UpperAscii(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool BeginsAndEndsWithQuote(std::string_view text)
{
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

// Optional sign, at most 19 digits, at most one decimal point.
bool IsNumberForm(std::string_view text)
{
    // A lone sign, a lone ".", "1.2.3" and 20 digits all fail here, so such values fall through to
    // the later forms.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    int digits = 0;
    int points = 0;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            ++digits;
        else if (text[i] == '.')
            ++points;
        else
            return false;
    }
    return digits >= 1 && digits <= 19 && points <= 1;
}

std::string DecodeTextForm(std::string_view body)
{
    if (!body.empty() && body.front() == '"')
        body.remove_prefix(1);
    if (!body.empty() && body.back() == '"')
        body.remove_suffix(1);
    std::string text;
    text.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        // A doubled dollar consumes both characters, so "$$1F" yields the text "$1F".
        if (body[i] == '$' && i + 1 < body.size() && body[i + 1] == '$') {
            text += '$';
            ++i;
        } else if (body[i] == '$' && i + 2 < body.size() && HexDigitValue(body[i + 1]) >= 0 && HexDigitValue(body[i + 2]) >= 0) {
            text += static_cast<char>(HexDigitValue(body[i + 1]) * 16 + HexDigitValue(body[i + 2]));
            i += 2;
        } else {
            text += body[i];
        }
    }
    return text;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Calls take with each line of a text, split at LF, the last one too.
template <class Take>
void ForEachLine(std::string_view text, Take&& take)
{
    // An empty text gives no call, and a final LF gives no empty last line: "a\n\nb\n" gives "a",
    // "", "b".
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        take(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

// The lines of UTF-16 bytes in UTF-8, decoded a piece at a time: the reader holds the
// line being decoded, never the whole file a second time.
template <class Take>
void ForEachUtf16Line(std::string_view bytes, bool littleEndian, Take&& take)
{
    // 64 KiB of input per pass, an even count, so every piece but the last ends between UTF-16
    // code units.
    constexpr std::size_t pieceBytes = 64 * 1024;
    QStringDecoder decoder(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    QString held;
    std::string pending;
    for (std::size_t at = 0; at < bytes.size(); at += pieceBytes) {
        QString piece = held + decoder(QByteArrayView(bytes.data() + at,
                                                      static_cast<qsizetype>(std::min(pieceBytes, bytes.size() - at))));
        held.clear();
        // A pair of surrogates cut by the piece's end is converted once it is whole.
        if (!piece.isEmpty() && piece.back().isHighSurrogate() && at + pieceBytes < bytes.size()) {
            held = piece.back();
            piece.chop(1);
        }
        const std::size_t searchFrom = pending.size();
        pending += piece.toStdString();
        // Complete lines were taken before: only the new text can hold a line feed.
        const std::size_t lastInPiece = std::string_view(pending).substr(searchFrom).rfind('\n');
        if (lastInPiece == std::string_view::npos)
            continue;
        const std::size_t lastLineFeed = searchFrom + lastInPiece;
        // Passes every line up to and including the last line feed; the text after it waits in
        // pending for later pieces.
        ForEachLine(std::string_view(pending).substr(0, lastLineFeed + 1), take);
        pending.erase(0, lastLineFeed + 1);
    }
    ForEachLine(pending, take);
}

} // namespace

void TIniStore::ReadLine(std::string_view line, TKeys*& section)
{
    line = FrameworkTrimmedView(line);
    if (line.empty())
        return;
    // Headers are tested before '=' and the comment prefixes, so "[a=b]" names a section and "[]"
    // names the empty section.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        // operator[] creates the section if needed. A pointer into a std::map stays valid as more
        // sections are inserted, so it can be kept across lines.
        section = &m_sections[std::string(line.substr(1, line.size() - 2))];
        return;
    }
    // Split at the first '=' only, so the value may hold more: "a=b=c" gives key "a" and value
    // "b=c".
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || line.front() == '#' || line.front() == '/' || line.front() == ';' ||
        line.front() == '\\')
        return;
    // A key before the first section belongs to none and cannot be written back.
    if (section == nullptr)
        return;
    (*section)[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
}

std::optional<int64_t> TIniValue::AsInteger() const
{
    if (kind == Kind::Truth)
        return std::nullopt;
    return ReadSaturatedDecimal<int64_t>(text);
}

std::optional<bool> TIniValue::AsTruth() const
{
    if (kind == Kind::Truth)
        return truth;
    // Text values are compared without case, so "TRUE" reads as true; anything else, "1" included,
    // gives no value.
    if (EqualsNoCase(text, "True"))
        return true;
    if (EqualsNoCase(text, "False"))
        return false;
    return std::nullopt;
}

std::string TIniValue::AsText() const
{
    if (kind == Kind::Truth)
        return truth ? "True" : "False";
    if (kind == Kind::Text)
        return text;
    // A whole number from AsInteger goes back in its plain decimal form.
    if (const auto whole = AsInteger())
        return std::to_string(*whole);
    double fraction = 0;
    // Otherwise the text is read as a double; from_chars takes no leading '+', so it is skipped.
    std::from_chars(text.data() + (text.front() == '+' ? 1 : 0), text.data() + text.size(), fraction);
    char buffer[64];
    // to_chars writes the shortest text that reads back as the same double, so a written "2.50"
    // reaching here comes out as "2.5".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, fraction);
    return std::string(buffer, result.ptr);
}

TIniValue IniNumber(int64_t value)
{
    return TIniValue{TIniValue::Kind::Number, std::to_string(value), false};
}

TIniValue IniText(std::string text)
{
    return TIniValue{TIniValue::Kind::Text, std::move(text), false};
}

std::string EncodeIniValue(const TIniValue& value)
{
    switch (value.kind) {
    case TIniValue::Kind::Number:
        return value.text;
    case TIniValue::Kind::Truth:
        return value.truth ? "True" : "False";
    case TIniValue::Kind::Text:
        break;
    }
    return EncodeIniText(value.text);
}

std::string EncodeIniInteger(int64_t value)
{
    return std::to_string(value);
}

std::string EncodeIniText(const std::string& text)
{
    if (text.empty())
        return {};
    bool control = false;
    for (const char c : text)
        control = control || IsControl(static_cast<unsigned char>(c));
    // A text in quotes of its own would lose them when read back: only the text
    // form keeps it as it is.
    if (!control && !BeginsAndEndsWithQuote(text))
        return '"' + text + '"';
    std::string written = "text:\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Every '$' is doubled here, so a '$' in the text form always starts an escape.
        if (c == '$') {
            written += "$$";
        } else if (IsControl(byte)) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "$%02X", byte);
            written += hex;
        } else {
            written += c;
        }
    }
    return written + '"';
}

TIniValue DecodeIniValue(const std::string& written)
{
    TIniValue value;
    // Forms are tried in this order: quotes, number, truth, "text:", plain. So "\"5\"" stays text
    // while 5 becomes a number.
    if (written.empty())
        return value;
    if (BeginsAndEndsWithQuote(written)) {
        // Exactly one quote goes at each end, with no escape handling: "\"a$09\"" gives the text
        // "a$09".
        value.text = written.substr(1, written.size() - 2);
        return value;
    }
    if (IsNumberForm(written)) {
        value.kind = TIniValue::Kind::Number;
        value.text = written;
        return value;
    }
    if (EqualsNoCase(written, "True") || EqualsNoCase(written, "False")) {
        value.kind = TIniValue::Kind::Truth;
        value.truth = EqualsNoCase(written, "True");
        return value;
    }
    if (StartsWith(written, "text:")) {
        value.text = DecodeTextForm(std::string_view(written).substr(5));
        return value;
    }
    value.text = written;
    return value;
}

// Letters compare as upper case, so '_' (95) sorts after every letter: "ab" comes before "a_", and
// "Key" equals "KEY".
bool TIniNameLess::operator()(const std::string& a, const std::string& b) const
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = UpperAscii(static_cast<unsigned char>(a[i]));
        const unsigned char y = UpperAscii(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

void TIniStore::ReadText(std::string_view bytes)
{
    TKeys* section = nullptr;
    const auto take = [&](std::string_view line) { ReadLine(line, section); };
    // UTF-16 with its byte-order mark, or UTF-8 with or without its mark. UTF-8 is
    // read in place.
    const bool littleEndian = StartsWith(bytes, "\xFF\xFE");
    // UTF-16 is recognised only by its byte-order mark; bytes without one are read as UTF-8 lines
    // as they are.
    if (littleEndian || StartsWith(bytes, "\xFE\xFF")) {
        ForEachUtf16Line(bytes.substr(2), littleEndian, take);
        return;
    }
    if (StartsWith(bytes, "\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    ForEachLine(bytes, take);
}

std::string TIniStore::Text() const
{
    std::string text;
    for (const auto& [name, keys] : m_sections) {
        // A section with no keys, such as a header read with none under it, is left out of the
        // file.
        if (keys.empty())
            continue;
        text += '[' + name + "]\r\n";
        for (const auto& [key, written] : keys)
            text += key + '=' + written + "\r\n";
        text += "\r\n";
    }
    return text;
}

std::optional<std::string> TIniStore::Written(const std::string& section, const std::string& key) const
{
    const auto found = m_sections.find(section);
    if (found == m_sections.end())
        return std::nullopt;
    const auto value = found->second.find(key);
    if (value == found->second.end())
        return std::nullopt;
    return value->second;
}

void TIniStore::SetWritten(const std::string& section, const std::string& key, const std::string& written)
{
    // Creates the section and key when missing. An existing key matched without case keeps its
    // first spelling and takes the new value.
    m_sections[section][key] = written;
}
