/*
 * Tests how script tools loaded from *.tool files get an id, and how that id is used to find a
 * tool, to build the id index and to list tools by kind. Each test writes tool files into a
 * TempFolder and loads them through LoadCatalogue. A later tool with the same id, compared without
 * case, takes the id over from an earlier one unless it is switched off, and the tools that lose
 * their id are reported.
 */
#include <gtest/gtest.h>

#include "ScriptIds.h"
#include "ScriptKinds.h"
#include "TempFolder.h"

namespace {

// The patterns and the search folder must be set before ReloadTools, which fills ToolList from the
// matching files.
void LoadCatalogue(TKvFileToolManager& catalogue, const TempFolder& temp)
{
    catalogue.ToolFiles.SetFilePatterns("*.tool", false, true);
    catalogue.ToolFiles.SetSearchFolders(temp.path());
    catalogue.ReloadTools();
}

class ScriptIds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A line holding only '@' starts the next tool, so a.tool gives four tools and b.tool two,
        // at indexes 0-3 and 4-5 when a.tool is read first. The second tool has no id, 'off' is
        // disabled and 'plain' has no type.
        temp.write("a.tool", "@id=WebSearch\n@label=Plain search\n@type=search\n@path=Web\n"
                             "@\n@label=No Id Tool\n@type=preprocess,search\n"
                             "@\n@id=dup\n@label=First dup\n@type=output\n"
                             "@\n@id=off\n@label=Off\n@type=search\n@enabled=FALSE\n");
        temp.write("b.tool", "@id=DUP\n@label=Second dup\n@type=output search\n"
                             "@\n@id=plain\n@label=Untyped\n");
        LoadCatalogue(catalogue, temp);
        ASSERT_EQ(catalogue.ToolList.size(), 6u);
    }

    TempFolder temp;
    TKvFileToolManager catalogue;
};

TEST_F(ScriptIds, OneKeyForStoringAndFinding)
{
    // The id is lower-cased, and a tool without one falls back to its lower-cased label.
    EXPECT_EQ(ScriptIdOfToolFields(*catalogue.ToolList[0]), "websearch");
    EXPECT_EQ(ScriptIdOfToolFields(*catalogue.ToolList[1]), "no id tool");
    const struct {
        const char* id;
        int toolIndex;
    } cases[] = {{"websearch", 0}, {"WebSearch", 0}, {"no id tool", 1}, {"dup", 4}, {"DUP", 4}, {"missing", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const TKvFileTool* tool = FindScriptTool(catalogue, c.id);
        if (c.toolIndex < 0)
            EXPECT_EQ(tool, nullptr);
        else
            EXPECT_EQ(tool, catalogue.ToolList[c.toolIndex].get());
    }
}

// A copy of a tool placed after it takes its id over, in the picker and in the run,
// unless the copy is switched off; the tools that lose their id are named for the log.
TEST(ScriptIdsShared, ALaterToolTakesTheIdOverUnlessSwitchedOff)
{
    TempFolder temp;
    temp.write("c.tool", "@id=pair\n@label=Old pair\n@type=search\n@enabled=false\n"
                         "@\n@id=pair\n@label=New pair\n@type=search\n"
                         "@\n@id=keep\n@label=Keep\n@type=search\n"
                         "@\n@id=keep\n@label=Keep off\n@type=search\n@enabled=FALSE\n"
                         "@\n@id=both\n@label=Both one\n@type=search\n"
                         "@\n@id=BOTH\n@label=Both two\n@type=search\n"
                         "@\n@id=gone\n@label=Gone one\n@type=search\n@enabled=false\n"
                         "@\n@id=gone\n@label=Gone two\n@type=search\n@enabled=false\n");
    TKvFileToolManager catalogue;
    LoadCatalogue(catalogue, temp);
    ASSERT_EQ(catalogue.ToolList.size(), 8u);

    std::vector<std::string> duplicates;
    const Tstrvpmap index = BuildScriptIdIndex(catalogue, &duplicates);
    // pair and both go to the later tool, and keep stays at 2 because its copy is off. With both
    // copies of gone switched off, the later one, 7, keeps the id.
    EXPECT_EQ(index, Tstrvpmap({{"both", 5}, {"gone", 7}, {"keep", 2}, {"pair", 1}}));
    for (const auto& [id, toolIndex] : index)
        EXPECT_EQ(FindScriptTool(catalogue, id), catalogue.ToolList[toolIndex].get()) << id;

    std::vector<std::string> listed;
    for (const ScriptTreeEntry& entry : ScriptTreeEntriesForKind(catalogue, ScriptKindSearch))
        listed.push_back(entry.label + "=" + std::to_string(entry.toolIndex));
    // Only enabled tools are listed, so gone at 7 is absent even though it holds its id.
    EXPECT_EQ(listed, std::vector<std::string>({"New pair=1", "Keep=2", "Both two=5"}));

    // Four ids are shared by two tools each, giving four messages; each names the id, both tools
    // and the file.
    ASSERT_EQ(duplicates.size(), 4u);
    EXPECT_NE(duplicates[0].find("Script id 'pair' of tool 'Old pair' ("), std::string::npos) << duplicates[0];
    EXPECT_NE(duplicates[0].find("is also used by tool 'New pair' ("), std::string::npos) << duplicates[0];
    EXPECT_NE(duplicates[0].find("c.tool"), std::string::npos) << duplicates[0];
}

TEST_F(ScriptIds, TreeEntriesPerKind)
{
    // Search shows neither the disabled 'off' nor 'First dup', whose id went to 'Second dup'.
    // Types split at commas or blanks, and 'plain', with no type, is in no list.
    const struct {
        int kind;
        std::vector<std::string> labels;
    } cases[] = {
        {ScriptKindPreprocess, {"No Id Tool"}},
        {ScriptKindSearch, {"Plain search", "No Id Tool", "Second dup"}},
        {ScriptKindPostprocess, {}},
        {ScriptKindOutput, {"Second dup"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<std::string> labels;
        for (const ScriptTreeEntry& entry : ScriptTreeEntriesForKind(catalogue, c.kind))
            labels.push_back(entry.label);
        EXPECT_EQ(labels, c.labels);
    }
    const std::vector<ScriptTreeEntry> search = ScriptTreeEntriesForKind(catalogue, ScriptKindSearch);
    EXPECT_EQ(search[0].path, "Web");
    EXPECT_EQ(search[0].id, "websearch");
    EXPECT_EQ(search[0].toolIndex, 0);
    EXPECT_EQ(search[1].id, "no id tool");
}

} // namespace
