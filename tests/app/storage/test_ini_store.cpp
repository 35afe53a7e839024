/*
 * Tests how single INI values are written and read, and how TIniStore reads and writes whole
 * files. A value is plain, quoted, or in a text:"..." form with $ escapes, and DecodeIniValue
 * sorts what it reads into text, number or truth. TIniStore matches sections and keys without case
 * and writes them sorted with CRLF. It accepts UTF-8 with or without a byte order mark, and UTF-16
 * in either byte order.
 */
#include <gtest/gtest.h>

#include <QString>

#include "IniStore.h"

namespace {

using Kind = TIniValue::Kind;

TEST(IniValues, TextsAreWrittenInTheirForms)
{
    // Text with a line break or a tab takes the text: form, where a control character becomes '$'
    // and two hex digits and a '$' is doubled. The other cases are simply quoted, and each must
    // read back to the same text.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"", ""},
        {"Tools/Python3", "\"Tools/Python3\""},
        {"cost $5", "\"cost $5\""},
        {"one\r\ntwo", "text:\"one$0D$0Atwo\""},
        {"a $ b\r\n", "text:\"a $$ b$0D$0A\""},
        {"tab\there", "text:\"tab$09here\""},
        {"\"quoted\"", "text:\"\"quoted\"\""},
        {"\"", "\"\"\""},
        {"say \"hi\" now", "\"say \"hi\" now\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EncodeIniText(c.text), c.written);
        const TIniValue read = DecodeIniValue(c.written);
        EXPECT_EQ(read.kind, Kind::Text);
        EXPECT_EQ(read.text, c.text);
    }
    EXPECT_EQ(EncodeIniInteger(183), "183");
    EXPECT_EQ(EncodeIniInteger(-5), "-5");
}

TEST(IniValues, EveryWrittenFormIsRead)
{
    // Unquoted numbers are normalised. A 19-digit whole number too large for 64 bits is clamped to
    // the nearest limit, while the 20-digit one stays text. In the text: form the hex digits may
    // be lower case and the quotes may be missing, and an unknown escape stays as it is.
    const struct {
        const char* written;
        Kind kind;
        const char* text;  // Truth: "True"/"False"; Number: its decimal text
    } cases[] = {
        {"", Kind::Text, ""},
        {"\"x\"", Kind::Text, "x"},
        {"\"\"", Kind::Text, ""},
        {"\"$0D\"", Kind::Text, "$0D"},
        {"183", Kind::Number, "183"},
        {"-007", Kind::Number, "-7"},
        {"+12", Kind::Number, "12"},
        {"1.50", Kind::Number, "1.5"},
        {"9223372036854775807", Kind::Number, "9223372036854775807"},
        // A whole number beyond 64 bits keeps its direction, never a float's text.
        {"9999999999999999999", Kind::Number, "9223372036854775807"},
        {"-9999999999999999999", Kind::Number, "-9223372036854775808"},
        {"12345678901234567890", Kind::Text, "12345678901234567890"},
        {"1.2.3", Kind::Text, "1.2.3"},
        {"-", Kind::Text, "-"},
        {"TRUE", Kind::Truth, "True"},
        {"false", Kind::Truth, "False"},
        {"text:\"a$$b$0D$0Ac\"", Kind::Text, "a$b\r\nc"},
        {"text:a$0d$0a", Kind::Text, "a\r\n"},
        {"text:\"say \"hi\"", Kind::Text, "say \"hi"},
        {"text:\"$x$4\"", Kind::Text, "$x$4"},
        {"plain words", Kind::Text, "plain words"},
        {"\"half", Kind::Text, "\"half"},
        {"int64:5", Kind::Text, "int64:5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const TIniValue read = DecodeIniValue(c.written);
        EXPECT_EQ(read.kind, c.kind);
        EXPECT_EQ(read.AsText(), c.text);
    }
}

TEST(IniValues, PropertiesTakeWhatTheyCan)
{
    // AsInteger also reads a quoted number and clamps it to the 64-bit range, but refuses
    // fractions, words and truths; AsTruth reads a quoted True yet refuses 1.
    EXPECT_EQ(DecodeIniValue("42").AsInteger(), 42);
    EXPECT_EQ(DecodeIniValue("\"42\"").AsInteger(), 42);
    EXPECT_EQ(DecodeIniValue("4.5").AsInteger(), std::nullopt);
    EXPECT_EQ(DecodeIniValue("\"wide\"").AsInteger(), std::nullopt);
    EXPECT_EQ(DecodeIniValue("True").AsInteger(), std::nullopt);
    EXPECT_EQ(DecodeIniValue("9999999999999999999").AsInteger(), INT64_MAX);
    EXPECT_EQ(DecodeIniValue("\"-123456789012345678901234567890\"").AsInteger(), INT64_MIN);
    EXPECT_EQ(DecodeIniValue("\"True\"").AsTruth(), true);
    EXPECT_EQ(DecodeIniValue("FALSE").AsTruth(), false);
    EXPECT_EQ(DecodeIniValue("1").AsTruth(), std::nullopt);
}

TEST(IniStore, WritesSectionsAndKeysInOrderWithCrLf)
{
    TIniStore store;
    // Sections and keys are set out of order to show that Text sorts them. A key keeps its first
    // spelling when a later call differs only in case, and each section ends with a blank line.
    store.SetWritten("ProgressForm.rsPropSaver", "FormPlacement", "\"0\"");
    store.SetWritten("OptionsForm.rsPropSaver", "b", "2");
    store.SetWritten("MainForm.rsPropSaver", "Script_Output", "\"x\"");
    store.SetWritten("MainForm.rsPropSaver", "ScriptA", "1");
    store.SetWritten("MainForm.rsPropSaver", "acEdit", "\"0\"");
    store.SetWritten("MainForm.rsPropSaver", "SCRIPTA", "3");  // the same key
    EXPECT_EQ(store.Text(),
              "[MainForm.rsPropSaver]\r\nacEdit=\"0\"\r\nScriptA=3\r\nScript_Output=\"x\"\r\n\r\n"
              "[OptionsForm.rsPropSaver]\r\nb=2\r\n\r\n"
              "[ProgressForm.rsPropSaver]\r\nFormPlacement=\"0\"\r\n\r\n");
}

TEST(IniStore, ReadsEveryLineFormAndKeepsUnknownKeysAsTheyWere)
{
    TIniStore store;
    // Lines before the first section are dropped and the section name is trimmed. Lines starting
    // with '#', ';', a slash or a backslash are skipped, as are lines without '='. A value is
    // split at the first '=', a key keeps its trailing blank and its value its leading ones, and
    // of repeated keys the last wins.
    store.ReadText("loose=before any section\n"
                   "  [Other Program]  \r\n"
                   "Zeta =  odd spacing\r\n"
                   "# a comment=1\r\n"
                   "; another=2\r\n"
                   "/ slash=3\r\n"
                   "\\ backslash=4\r\n"
                   "no equals sign\r\n"
                   "\r\n"
                   "\t\r\n"
                   "alpha=text:\"a$0D$0Ab\"\r\n"
                   "eq=a=b\r\n"
                   "[MainForm.rsPropSaver]\n"
                   "acEditScoreThreshold.Text=\"50\"\n"
                   "alpha=1\n"
                   "alpha=2\n");
    EXPECT_EQ(store.Written("Other Program", "Zeta "), "  odd spacing");
    EXPECT_EQ(store.Written("other program", "EQ"), "a=b");
    EXPECT_EQ(store.Written("Other Program", "# a comment"), std::nullopt);
    EXPECT_EQ(store.Written("MainForm.rsPropSaver", "alpha"), "2");
    EXPECT_EQ(store.Text(),
              "[MainForm.rsPropSaver]\r\nacEditScoreThreshold.Text=\"50\"\r\nalpha=2\r\n\r\n"
              "[Other Program]\r\nalpha=text:\"a$0D$0Ab\"\r\neq=a=b\r\nZeta =  odd spacing\r\n\r\n");

    // What the store wrote reads back to the same bytes.
    TIniStore again;
    again.ReadText(store.Text());
    EXPECT_EQ(again.Text(), store.Text());
}

TEST(IniStore, ByteOrderMarksAreRead)
{
    const std::string utf8 = "[S]\r\nk=\"caf\xC3\xA9\"\r\n\r\n";
    TIniStore plain;
    plain.ReadText(utf8);
    TIniStore marked;
    marked.ReadText("\xEF\xBB\xBF" + utf8);
    // The UTF-8 mark is dropped, and the UTF-16 inputs below, in little- and big-endian order,
    // carry the same characters one unit each and must give the same UTF-8 text.
    EXPECT_EQ(marked.Text(), utf8);

    std::string little = "\xFF\xFE";
    std::string big = "\xFE\xFF";
    for (const char c : std::string("[S]\r\nk=\"caf")) {
        little += std::string{c, '\0'};
        big += std::string{'\0', c};
    }
    little += std::string("\xE9\0\"\0\r\0\n\0", 8);
    big += std::string("\0\xE9\0\"\0\r\0\n", 8);
    for (const std::string& bytes : {little, big}) {
        TIniStore store;
        store.ReadText(bytes);
        EXPECT_EQ(store.Text(), utf8);
    }
}

// A UTF-16 file is decoded a piece at a time: a pair of surrogates or a line cut by
// a piece's end must read as it does anywhere else.
TEST(IniStore, LongUtf16FilesReadAsWholeOnes)
{
    // Each QString unit, including each half of a surrogate pair, is written as two bytes after
    // the matching byte order mark.
    const auto utf16 = [](const std::string& utf8, bool little) {
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (const QChar unit : QString::fromStdString(utf8)) {
            const char low = static_cast<char>(unit.unicode() & 0xFF);
            const char high = static_cast<char>(unit.unicode() >> 8);
            bytes += little ? std::string{low, high} : std::string{high, low};
        }
        return bytes;
    };
    std::string faces;
    for (int i = 0; i < 20000; ++i)
        faces += "\xF0\x9F\x98\x80";
    // Adding 0 to 3 extra characters moves where the piece boundaries fall relative to the
    // surrogate pairs and the line breaks.
    for (const int shift : {0, 1, 2, 3}) {
        std::string keys;
        for (int i = 0; i < 3000; ++i)
            keys += "key" + std::to_string(i) + "=\"" + std::string(shift, 'x') + "\"\r\n";
        const std::string face = "\"" + std::string(shift, 'x') + faces + "\"";
        // The text ends without a line break, so the last key is read at the very end of the
        // input.
        const std::string text = "[S]\r\nk=" + face + "\r\n" + keys + "z=\"end\"";
        for (const bool little : {true, false}) {
            SCOPED_TRACE(std::to_string(shift) + (little ? " little-endian" : " big-endian"));
            TIniStore store;
            store.ReadText(utf16(text, little));
            EXPECT_EQ(store.Written("S", "k"), face);
            EXPECT_EQ(store.Written("S", "key2999"), "\"" + std::string(shift, 'x') + "\"");
            EXPECT_EQ(store.Written("S", "z"), "\"end\"");
            TIniStore plain;
            plain.ReadText(text);
            EXPECT_EQ(store.Text(), plain.Text());
        }
    }
}

} // namespace
