/*
 * Tests the helpers that fix how a script tool is called: temporary file names made from a label,
 * the reading of a tool's true/false field, the check for a Python program, the assembled argument
 * strings, the table of %NAME% variables and the search for an error marker in a tool's output.
 * Most tests loop over a table of cases, with SCOPED_TRACE naming the case that fails. One test
 * feeds ItemArguments back through SplitCommandLine, so the quoting on one side and the splitting
 * on the other must stay in step.
 */
#include <gtest/gtest.h>

#include "Kvutils_commandparse.h"
#include "ScriptContract.h"

namespace {

TEST(ScriptContract, TemporaryFileNamesFollowTheLabel)
{
    // In these cases blanks and dots become underscores, both kinds of slash become hyphens, and
    // an empty label still gives the prefix and '.txt'.
    const struct {
        const char* label;
        const char* input;
        const char* output;
    } cases[] = {
        {"Top sites 2.0", "mvq_input_Top_sites_2_0.txt", "mvq_output_Top_sites_2_0.txt"},
        {"a/b\\c", "mvq_input_a-b-c.txt", "mvq_output_a-b-c.txt"},
        {"", "mvq_input_.txt", "mvq_output_.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ScriptInputFileName(c.label), c.input);
        EXPECT_EQ(ScriptOutputFileName(c.label), c.output);
    }
}

TEST(ScriptContract, ToolFieldIsTrueOnlyRejectsFalse)
{
    // Only 'false', in any letter case, reads as false; empty, '0' and 'no' count as true, and '
    // false' is not trimmed, so it is true as well.
    const struct {
        const char* value;
        bool result;
    } cases[] = {{"", true}, {"true", true}, {"0", true}, {"no", true},
                 {"false", false}, {"FALSE", false}, {"False", false}, {" false", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ToolFieldIsTrue(c.value), c.result);
    }
}

TEST(ScriptContract, PythonProgramsEndInLowerCasePy)
{
    EXPECT_TRUE(IsPythonScriptProgram("/t/s.py"));
    EXPECT_TRUE(IsPythonScriptProgram("a.py"));
    // A bare '.py' has no name in front of it, and the ending is matched with case, so '.PY' and
    // '.pyw' fail.
    EXPECT_FALSE(IsPythonScriptProgram(".py"));
    EXPECT_FALSE(IsPythonScriptProgram("/t/s.PY"));
    EXPECT_FALSE(IsPythonScriptProgram("/t/s.pyw"));
}

TEST(ScriptContract, ArgumentOrder)
{
    EXPECT_EQ(EntryArguments("", "") + FileArgumentsTail(), " --infile \"%INFILE%\" --outfile \"%OUTFILE%\"");
    EXPECT_EQ(EntryArguments("--mode x", "-n 5"), "--mode x -n 5");
    // EntryArguments puts a blank after non-empty entry options, so this case ends in one, while
    // the next case starts straight with the item options.
    EXPECT_EQ(EntryArguments("--mode x", ""), "--mode x ");
    EXPECT_EQ(EntryArguments("", "-n 5"), "-n 5");
    EXPECT_EQ(ItemArguments("Red", "red apple", ""), "--label \"Red\" --search \"red apple\"");
    // A quote in the label is escaped with a backslash, backslashes in the Python path turn into
    // forward slashes, and an empty path drops --pythonexe.
    EXPECT_EQ(ItemArguments("a\"b", "s", "\\usr\\bin\\python3"),
              "--label \"a\\\"b\" --search \"s\" --pythonexe \"/usr/bin/python3\"");
}

TEST(ScriptContract, ItemArgumentsComeBackUnchangedThroughTheSplitter)
{
    const char* const hostile[] = {
        "a\" --outfile \"evil.txt", "%CONFIGDIR%", "back\\slash\\", "\\\"", "$(rm -rf x); `id` | & > <", "",
        "caf\xc3\xa9 \xe2\x82\xac", "line\nbreak", "  blanks  ",
    };
    for (const char* label : hostile) {
        SCOPED_TRACE(label);
        const std::vector<std::string> args = SplitCommandLine(ItemArguments(label, "terms " + std::string(label), "/p"));
        // Exactly six tokens show that the label, even one with quotes or a line break, neither
        // split into extra arguments nor merged with the next one.
        ASSERT_EQ(args.size(), 6u);
        EXPECT_EQ(args[0], "--label");
        EXPECT_EQ(args[1], label);
        EXPECT_EQ(args[2], "--search");
        EXPECT_EQ(args[3], "terms " + std::string(label));
        EXPECT_EQ(args[4], "--pythonexe");
        EXPECT_EQ(args[5], "/p");
    }
}

TEST(ScriptContract, VariableTableUsesForwardSlashes)
{
    ScriptVariableValues values;
    values.toolsFolder = "/prog/Tools";
    values.configFolder = "/cfg\\x/";
    values.cacheFolder = "/cfg/Temp/Cache";
    values.pythonExe = "";
    values.cacheAge = "10080";
    values.toolFolder = "/prog/Tools/search";
    values.inputFile = "/cfg/Temp/mvq_input_a.txt";
    values.outputFile = "/cfg/Temp/mvq_output_a.txt";
    // The backslash in the config folder comes out as a forward slash with its trailing slash
    // kept, and %SCRIPTDIR% is the tools folder plus '/scripts'.
    const Tstrstrmap table = ScriptVariableTable(values);
    EXPECT_EQ(table.size(), 9u);
    EXPECT_EQ(table.at("%TOOLSDIR%"), "/prog/Tools");
    EXPECT_EQ(table.at("%SCRIPTDIR%"), "/prog/Tools/scripts");
    EXPECT_EQ(table.at("%CONFIGDIR%"), "/cfg/x/");
    EXPECT_EQ(table.at("%CACHEDIR%"), "/cfg/Temp/Cache");
    EXPECT_EQ(table.at("%PYTHONPATH%"), "");
    EXPECT_EQ(table.at("%CACHEAGE%"), "10080");
    EXPECT_EQ(table.at("%THISDIR%"), "/prog/Tools/search");
    EXPECT_EQ(table.at("%INFILE%"), "/cfg/Temp/mvq_input_a.txt");
    EXPECT_EQ(table.at("%OUTFILE%"), "/cfg/Temp/mvq_output_a.txt");
    EXPECT_EQ(ReplaceFieldsIn("%SCRIPTDIR%/x.py --c %CACHEAGE% \"%INFILE%\"", table),
              "/prog/Tools/scripts/x.py --c 10080 \"/cfg/Temp/mvq_input_a.txt\"");
}

TEST(ScriptContract, FindToolErrorLooksAtTheFirstContentLineOnly)
{
    // The marker is sought only on the first line that is neither blank nor a comment starting
    // with '#' or two slashes, even after other text on that line. Blanks around '=' and the value
    // are trimmed, and the rest of the output follows. A last line without a break gets CRLF, and
    // '$$$TOOLERRORS' does not match.
    const struct {
        const char* output;
        const char* error;
    } cases[] = {
        {"$$$TOOLERROR=Site not reachable\r\nmore\r\n", "Site not reachable\r\nmore\r\n"},
        {"\r\n# note\r\n// c\r\n  $$$TOOLERROR = Down \r\nx\r\n", "Down\r\nx\r\n"},
        {"label=a\r\n$$$TOOLERROR=late\r\n", ""},
        {"x=$$$TOOLERROR=inner\r\n", "inner\r\n"},
        {"$$$TOOLERRORS=no\r\n", ""},
        {"", ""},
        {"# only comments\r\n", ""},
        {"$$$TOOLERROR=last line without end", "last line without end\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(FindToolError(c.output), c.error);
    }
}

} // namespace
