/*
 * Tests the names tied to each script kind and the text form in which lists of script rows are
 * saved and loaded. A row is written as id, label, opt, desc and enab fields joined by '#&#', one
 * row per CRLF-separated line. Loading trims, skips blank lines and tolerates unknown or malformed
 * fields. The round-trip tests, one of them over generated values, pin down which values survive a
 * save followed by a load.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "ScriptKinds.h"
#include "ScriptListText.h"

// GoogleTest calls this to print rows in failure messages, giving the fields in the order the rows
// below are written.
void PrintTo(const ScriptEntryRow& row, std::ostream* out)
{
    *out << "{" << row.enabled << ", '" << row.description << "', '" << row.label << "', '" << row.options << "', '"
         << row.id << "'}";
}

namespace {

TEST(ScriptKinds, NamesOfEveryKindAndOfOthers)
{
    const struct {
        int kind;
        const char* name;
        const char* grid;
        const char* property;
    } cases[] = {
        {0, "preprocess", "NextGrid_Scripting_Preparse", "Script_Preprocess"},
        {1, "search", "NextGrid_Scripting_Search", "Script_Search"},
        {2, "postprocess", "NextGrid_Scripting_Postprocess", "Script_Postprocess"},
        {3, "output", "NextGrid_Scripting_Output", "Script_Output"},
        {4, "UNKNOWN", "", ""},
        {-1, "UNKNOWN", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(ScriptKindName(c.kind), c.name);
        EXPECT_EQ(ScriptGridNameForKind(c.kind), c.grid);
        EXPECT_EQ(ScriptPropertyNameForKind(c.kind), c.property);
        // Each kind from 0 to 3 must map back from its property name, and the empty name of any
        // other kind gives -1.
        EXPECT_EQ(ScriptKindOfPropertyName(c.property), c.kind >= 0 && c.kind < 4 ? c.kind : -1);
    }
    EXPECT_EQ(ScriptKindOfPropertyName("script_search"), -1); // stored names match exactly
}

TEST(ScriptListText, SavesOneLinePerRowWithoutFinalLineBreak)
{
    const std::vector<ScriptEntryRow> rows = {
        {true, "Web.Plain search (-n 5)", "Web.Plain search", "-n 5", "websearch"},
        {false, "Out", "Out", "", "out"},
    };
    EXPECT_EQ(ScriptRowsToText(rows),
              "id=websearch#&#label=Web.Plain search#&#opt=-n 5#&#desc=Web.Plain search (-n 5)#&#enab=True\r\n"
              "id=out#&#label=Out#&#opt=#&#desc=Out#&#enab=False");
    EXPECT_EQ(ScriptRowsToText({}), "");
}

TEST(ScriptListText, LoadsWhatItCan)
{
    // 'TRUE' and '1' read as enabled but 'yes' does not. Keys and values are trimmed, and blank
    // lines give no row, while a line with no known key still gives an empty row. A value keeps
    // any '=' after the first one.
    const struct {
        const char* text;
        std::vector<ScriptEntryRow> rows;
    } cases[] = {
        {"enab=TRUE#&#id=x", {{true, "", "", "", "x"}}},
        {"enab=yes#&#id=x", {{false, "", "", "", "x"}}},
        {"enab=1", {{true, "", "", "", ""}}},
        {"\r\n\r\n id = a #&# label = L \r\n\r\n\r\nid=b\r\n", {{false, "", "L", "", "a"}, {false, "", "", "", "b"}}},
        {"junk line\r\n# id=c\r\n#x#&#id=d", {{}, {}, {false, "", "", "", "d"}}},
        {"opt=--q \"a=b\"#&#other=1", {{false, "", "", "--q \"a=b\"", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ScriptRowsFromText(c.text), c.rows);
    }
}

TEST(ScriptListText, RoundTripKeepsEveryRow)
{
    const std::vector<ScriptEntryRow> rows = {
        {true, "A.b (x y)", "A.b", "x y", "a"},
        {false, "caf\xc3\xa9", "caf\xc3\xa9", "", "caf\xc3\xa9"},
        {true, "", "", "", ""},
        {true, "Same", "Same", "-n 1", "dup"},
        {false, "Same", "Same", "-n 2", "dup"},
    };
    // Duplicate ids and all-empty rows come back as separate rows in their order.
    EXPECT_EQ(ScriptRowsFromText(ScriptRowsToText(rows)), rows);
}

// Values are written as they are, so a value ending in "#&" meets its separator as
// "#&#&#": the reader must not end the value at the first "#&#" of that run.
TEST(ScriptListText, ValuesEndingLikeTheSeparatorComeBack)
{
    EXPECT_EQ(ScriptRowsFromText("id=x#&#&#label=L#&#opt=#&#&#desc=#&#enab=True"),
              (std::vector<ScriptEntryRow>{{true, "", "L", "#&", "x#&"}}));
}

// Any value without "#&#", a line break or blanks at its ends survives a save and a load.
TEST(ScriptListText, RandomValuesSurviveASaveAndALoad)
{
    const std::string pieces[] = {"#", "&", "=", "a", "Z", " ", "\t", "\xC3\xA9", "\"", "|", "#&"};
    // A fixed seed keeps the generated rows the same on every run.
    std::mt19937 random(2103);
    const auto value = [&] {
        for (;;) {
            std::string text;
            for (int n = static_cast<int>(random() % 7); n > 0; --n)
                text += pieces[random() % std::size(pieces)];
            // The cast to unsigned char keeps bytes of multi-byte pieces from counting as blanks,
            // since a plain char holding such a byte may be negative.
            const bool trimmed = text.empty() || (static_cast<unsigned char>(text.front()) > 32 &&
                                                  static_cast<unsigned char>(text.back()) > 32);
            if (trimmed && text.find("#&#") == std::string::npos)
                return text;
        }
    };
    std::vector<ScriptEntryRow> rows;
    for (int i = 0; i < 3000; ++i)
        rows.push_back({random() % 2 == 0, value(), value(), value(), value()});
    const std::vector<ScriptEntryRow> loaded = ScriptRowsFromText(ScriptRowsToText(rows));
    ASSERT_EQ(loaded.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(loaded[i], rows[i]) << "row " << i;
}

TEST(ScriptListText, DescriptionAddsOptionsInParentheses)
{
    EXPECT_EQ(ScriptEntryDescription("Web.Plain", "-n 5"), "Web.Plain (-n 5)");
    EXPECT_EQ(ScriptEntryDescription("Web.Plain", ""), "Web.Plain");
}

} // namespace
