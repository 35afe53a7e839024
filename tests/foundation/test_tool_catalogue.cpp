/*
 * Tests the tool-file reader and the catalogue built on it. ParseText writes a text into a
 * temporary Tools folder, parses it with a fresh TKvFileToolManager and strips the filename and
 * filelabel fields the reader adds, so each case compares only the fields the text gave. A table
 * of cases pins how keys, continuation lines, quotes, comments and a byte-order mark are read, and
 * KvToolTextLines is held to the same line splitting as PopFirstField. The CatalogueTest fixture
 * lays out several files, then checks reload counts and order, refused oversized files, and
 * lookups by id and by fields.
 */
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "KvReadLimits.h"
#include "KvToolTextLines.h"
#include "Kvutils_mini.h"
#include "TempFolder.h"
#include "Ttoolfilemanager.h"

namespace {

// The fields a file gave, without the two the reader adds.
using FieldList = std::vector<Tstrstrmap>;

// Returns each tool's fields in catalogue order, and through toolCount the count ParseToolFile
// returned. filename is erased only when it equals the written path, so a file that sets its own
// filename (the "later value wins" case) keeps it. filelabel must be "sample", the file's path
// under the Tools folder without its extension, and is then dropped.
FieldList ParseText(const std::string& text, int* toolCount = nullptr)
{
    TempFolder temp;
    const std::string path = temp.write("Tools/sample.tool", text);
    TKvFileToolManager catalogue;
    const int count = catalogue.ParseToolFile(ConfigEntry(path, temp.path() + "Tools"));
    if (toolCount != nullptr)
        *toolCount = count;
    FieldList tools;
    for (const auto& tool : catalogue.ToolList) {
        EXPECT_EQ(tool->GetField("filelabel", "?"), "sample");
        Tstrstrmap fields = tool->Fields;
        if (fields["filename"] == path)
            fields.erase("filename");
        fields.erase("filelabel");
        tools.push_back(fields);
    }
    return tools;
}

TEST(ToolFile, ReadsFieldsAndToolsLineByLine)
{
    // what names the case in the trace; tools holds the expected field maps, one per tool, in file
    // order.
    struct Case {
        const char* what;
        std::string text;
        FieldList tools;
    };
    // As the expectations show: "@key=value" opens a field and a lone "@" ends a tool. Lines
    // without "@" continue the last value, trimmed and with blank lines dropped. Only "//" lines
    // are comments. A quote keeps its line breaks, turns CR LF into LF and stays in the value; a
    // quote left open drops that field and all that follows. Stray lines before any field, and
    // fields with empty keys, are dropped. The byte-order mark is not stripped, so the first field
    // is lost.
    const std::vector<Case> cases = {
        {"two tools", "@id=a\n@label=A\n@\n@id=b\n", {{{"id", "a"}, {"label", "A"}}, {{"id", "b"}}}},
        {"continued value", "@info=\n   first\n\n\tsecond  \n@id=x",
         {{{"info", "first\nsecond"}, {"id", "x"}}}},
        {"blanks and equals signs", "@ key = value\n@k2=a=b\n@k3\nfilled later\n",
         {{{"key", "value"}, {"k2", "a=b"}, {"k3", "filled later"}}}},
        {"no comment markers but //", "@a=1\n# hash\n; semicolon\n// comment\n@b=x // text\n",
         {{{"a", "1\n# hash\n; semicolon"}, {"b", "x // text"}}}},
        {"byte-order mark", "\xEF\xBB\xBF@id=a\n@label=L\n", {{{"label", "L"}}}},
        {"later value wins", "@a=1\n@a=2\n@filename=own\n", {{{"a", "2"}, {"filename", "own"}}}},
        {"stray lines and empty keys", "stray\n@=v\nmore\n@k=1\n", {{{"k", "1"}}}},
        {"several separators start one tool", "@\n@\n@\n@id=z\n@\n", {{{"id", "z"}}}},
        {"comments only", "// one\n//two\n", {}},
        {"empty", "", {}},
        {"quoted multi-line value, LF",
         "@info=\"line one\n\n   indented\nend\"\n@id=q\n",
         {{{"info", "\"line one\n\n   indented\nend\""}, {"id", "q"}}}},
        {"quoted multi-line value, CR LF",
         "@info=\"line one\r\n\r\n   indented\r\nend\"\r\n@id=q\r\n",
         {{{"info", "\"line one\n\n   indented\nend\""}, {"id", "q"}}}},
        {"unclosed quote", "@id=a\n@info=\"never closed\n@label=x\n", {{{"id", "a"}}}},
        {"comment with an odd quote", "@id=a\n// it's \"odd\n@label=lost\nquote\" here\n@x=1\n",
         {{{"id", "a"}, {"x", "1"}}}},
        // The end of the file closes the last field unless a quote is still open there.
        {"last field without line end", "@id=a\n@label=\"L\"", {{{"id", "a"}, {"label", "\"L\""}}}},
        {"quote open at the end of a field line", "@id=a\n@info=\"open  \n\n", {{{"id", "a"}}}},
        {"quote open at the end of a continued value", "@id=a\n@info=x\n\"open", {{{"id", "a"}}}},
        {"quote open at the end of a comment", "@id=a\n// \"open\n", {}},
        {"quote open in a key", "@id=a\n@\"k=v", {{{"id", "a"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int count = -1;
        EXPECT_EQ(ParseText(c.text, &count), c.tools);
        // The returned count must equal the number of tools read, so empty separators and dropped
        // fields add none.
        EXPECT_EQ(count, static_cast<int>(c.tools.size()));
    }
}

// PopFirstField on '\n' gives the reference lines. KvToolTextLines::Next must yield the same
// sequence for blank-only text, quotes spanning lines, an unclosed quote and a trailing "@".
TEST(ToolFile, LineSplitterAgreesWithPopFirstField)
{
    const std::vector<std::string> texts = {
        "", "   ", "a\nb", "  a \n\n b  \n", "\"x\ny\"\nz", "\"open\nrest\n", "a\"b\"c\n\"\"\nd\n@",
        "\n\n@\n", "x \" y \n \" z\n\"\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::vector<std::string> expected;
        std::string rest = text;
        std::string line;
        while (PopFirstField(rest, line, '\n'))
            expected.push_back(line);
        std::vector<std::string> actual;
        KvToolTextLines lines(text);
        while (lines.Next(line))
            actual.push_back(line);
        EXPECT_EQ(actual, expected);
    }
}

// Seed 7 makes the 4 MiB of random bytes the same on every run. The first two calls must simply
// finish. The last one shows that 200000 blank lines after a field are dropped as blank
// continuation lines, leaving one tool with both fields.
TEST(ToolFile, BinaryContentAndHugeLinesAreReadWithoutTrouble)
{
    std::mt19937 random(7);
    std::string binary(4 * 1024 * 1024, '\0');
    for (char& c : binary)
        c = static_cast<char>(random() & 0xFF);
    ParseText(binary);
    ParseText("@id=long\n@info=" + std::string(3 * 1024 * 1024, 'x') + "\n@label=after\n");
    const FieldList tools = ParseText("@a=1\n" + std::string(200000, '\n') + "@b=2\n");
    EXPECT_EQ(tools, (FieldList{{{"a", "1"}, {"b", "2"}}}));
}

class CatalogueTest : public ::testing::Test
{
protected:
    // b.tool holds two tools, a.tool one with an empty label, and Sub/c.tool one without an id.
    // empty.tool holds nothing, and notes.txt does not match "*.tool".
    CatalogueTest()
    {
        temp.write("Tools/b.tool", "@id=b1\n@label=B one\n@\n@id=b2\n@type=converter\n@convertfrom=md\n@convertto=html\n");
        temp.write("Tools/a.tool", "@id=a1\n@label=\n");
        temp.write("Tools/Sub/c.tool", "@label=C\n@type=converter\n@convertfrom=txt\n@convertto=html\n");
        temp.write("Tools/empty.tool", "");
        temp.write("Tools/notes.txt", "@id=ignored\n");
        catalogue.ToolFiles.SetFilePatterns("*.tool", false, true);
        catalogue.ToolFiles.SetSearchFolders(temp.path() + "Tools");
    }

    // a1's empty label stays "", while b2, which has no label, gets the fallback "unlabeled tool
    // from b".
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> labels;
        for (const auto& tool : catalogue.ToolList)
            labels.push_back(tool->ToolLabel());
        return labels;
    }

    TempFolder temp;
    TKvFileToolManager catalogue;
};

TEST_F(CatalogueTest, ReloadReadsEveryFileInScannerOrder)
{
    // Order: a1, b1, b2, then the tool of Sub/c.tool; the empty file adds none. Its filelabel
    // keeps the subfolder: "Sub/c".
    ASSERT_EQ(catalogue.ReloadTools(), 4);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"", "B one", "unlabeled tool from b", "C"}));
    EXPECT_EQ(catalogue.ToolList[3]->GetField("filename", ""), temp.path() + "Tools/Sub/c.tool");
    EXPECT_EQ(catalogue.ToolList[3]->GetField("filelabel", ""), "Sub/c");

    temp.write("Tools/d.tool", "@id=d\n");
    // 5 and not 9, so a reload replaces the list rather than adding to it.
    EXPECT_EQ(catalogue.ReloadTools(), 5);
}

TEST_F(CatalogueTest, UnreadableFilesLeaveTheOthersIntact)
{
    // A FIFO and a folder both match "*.tool", yet the four real tools still load; a missing file
    // gives 0.
    ASSERT_EQ(::mkfifo((temp.path() + "Tools/pipe.tool").c_str(), 0600), 0);
    std::filesystem::create_directory(temp.path() + "Tools/folder.tool");
    EXPECT_EQ(catalogue.ReloadTools(), 4);
    EXPECT_EQ(catalogue.ParseToolFile(ConfigEntry(temp.path() + "Tools/missing.tool", "")), 0);
}

// A file far larger than any tool file is not read (a sparse file stands in for a
// huge one) and is named for the operations log; the other files are read as usual.
TEST_F(CatalogueTest, OversizedToolFileIsRefusedAndNamed)
{
    const std::string huge = temp.write("Tools/huge.tool", "@id=huge\n");
    // truncate extends the file with zero bytes to MaxToolFileBytes + 1, the 4194305 the note
    // names, without writing them.
    ASSERT_EQ(::truncate(huge.c_str(), MaxToolFileBytes + 1), 0);
    EXPECT_EQ(catalogue.ReloadTools(), 4);
    EXPECT_EQ(catalogue.FindToolById("huge"), nullptr);
    const std::string note = "ERROR: The tool file " + huge + " was not read: it holds 4194305 bytes (4.0mb), more "
                             "than the 4194304 bytes (4.0mb) a tool file may hold.";
    EXPECT_EQ(catalogue.RefusedFiles, std::vector<std::string>{note});

    // At exactly the limit the file is read, so the limit is inclusive; RefusedFiles is cleared by
    // each reload.
    ASSERT_EQ(::truncate(huge.c_str(), MaxToolFileBytes), 0);
    EXPECT_EQ(catalogue.ReloadTools(), 5);
    EXPECT_TRUE(catalogue.RefusedFiles.empty());
}

TEST_F(CatalogueTest, LooksToolsUpByIdAndByFields)
{
    catalogue.ReloadTools();
    // Index 2 is b2. Ids match case-sensitively, and an empty id finds the tool in Sub/c.tool,
    // which has none.
    EXPECT_EQ(catalogue.FindToolById("b2"), catalogue.ToolList[2].get());
    EXPECT_EQ(catalogue.FindToolById("B2"), nullptr);
    EXPECT_EQ(catalogue.FindToolById(""), catalogue.ToolList[3].get());

    const Tstrstrmap txtToHtml = {{"type", "converter"}, {"convertfrom", "txt"}, {"convertto", "html"}};
    // A tool is found when every given pair matches its field; the first such tool wins, so
    // {"type","converter"} gives b2 before c. An empty map matches the first tool, and {"type",""}
    // matches a1, which has no type.
    EXPECT_EQ(catalogue.FindToolByFields(txtToHtml), catalogue.ToolList[3].get());
    EXPECT_EQ(catalogue.FindToolByFields({{"type", "converter"}}), catalogue.ToolList[2].get());
    EXPECT_EQ(catalogue.FindToolByFields({}), catalogue.ToolList[0].get());
    EXPECT_EQ(catalogue.FindToolByFields({{"type", ""}}), catalogue.ToolList[0].get());
    EXPECT_EQ(catalogue.FindToolByFields({{"type", "converter"}, {"convertfrom", "pdf"}}), nullptr);
}

// A label field wins even when empty; without one, "unlabeled tool from " is followed by
// filelabel, or by "unknown file" when that is missing.
TEST(ToolLabel, FallsBackToTheFileLabel)
{
    TKvFileTool tool;
    EXPECT_EQ(tool.ToolLabel(), "unlabeled tool from unknown file");
    tool.SetField("filelabel", "Search/web");
    EXPECT_EQ(tool.ToolLabel(), "unlabeled tool from Search/web");
    tool.SetField("label", "");
    EXPECT_EQ(tool.ToolLabel(), "");
    tool.SetField("label", "Web search");
    EXPECT_EQ(tool.ToolLabel(), "Web search");
}

} // namespace
