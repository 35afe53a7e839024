/*
 * Exercises TFormatConverters against a converter catalogue read from a tool file in a temporary
 * folder, with every script run replaced by a fixture method that records the call and fakes
 * output from the program name. Each test writes its tools through Catalogue, then calls Convert,
 * which returns the error text, empty on success. The checks read the converted text, the recorded
 * calls in run order, and the host's log, status lines and beep count. Recorded calls pile up
 * across conversions unless a test clears them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormatConverters.h"
#include "ScriptTestHosts.h"
#include "TempFolder.h"
#include "Ttoolfilemanager.h"

namespace {

// The converters' scripts, played by the test: the program names what a script does
// to its input ("wrap:<p>" puts the text in <p>...</p>, "fail" fails).
struct ScriptCall {
    std::string program, label, arguments, input;
};

class FormatConvertersTest : public ::testing::Test
{
protected:
    void Catalogue(const std::string& toolFile)
    {
        // Every call overwrites the same single file before reloading, so the catalogue follows
        // the latest text; ChainFailures swaps catalogues per case this way.
        temp.write("tools/c.tool", toolFile);
        catalogue.ToolFiles.SetFilePatterns("*.tool", false, true);
        catalogue.ToolFiles.SetSearchFolders(temp.file("tools"));
        catalogue.ReloadTools();
    }

    std::string Convert(const std::string& from, const std::string& to, const std::string& text)
    {
        // A marker: if ConvertFormat never writes the output the test sees "stale", so an expected
        // "<p>hi</p>" or copied input proves the call wrote it.
        converted = "stale";
        return converters.ConvertFormat(from, to, text, converted);
    }

    std::vector<std::string> Programs() const
    {
        std::vector<std::string> programs;
        for (const ScriptCall& call : calls)
            programs.push_back(call.program);
        return programs;
    }

    std::string RunScript(const std::string& program, const std::string& label, const std::string& arguments,
                          const std::string& input, std::string& output)
    {
        // Recorded before the failure check, so failed runs still appear in Programs().
        calls.push_back({program, label, arguments, input});
        output.clear();
        // An empty program fails too, which is how a chain converter without its own program fails
        // after its helpers ran.
        if (program.empty() || program == "fail")
            return "Script failed to execute (" + program + ").";
        // rfind at position 0 matches only at the start: "wrap:p" with input "hi" gives tag "p"
        // and output "<p>hi</p>". Any other program succeeds with empty output.
        if (program.rfind("wrap:", 0) == 0) {
            const std::string tag = program.substr(5);
            output = "<" + tag + ">" + input + "</" + tag + ">";
        }
        return {};
    }

    TempFolder temp;
    TKvFileToolManager catalogue;
    RecordingRunHost host;
    std::vector<ScriptCall> calls;
    std::string converted;
    // Declared after catalogue, host and calls, so those are built before the converters take
    // them; the callback drops its flag and last string.
    TFormatConverters converters{catalogue, host,
                                 [this](const std::string& program, const std::string& label,
                                        const std::string& arguments, const std::string& input, std::string& output,
                                        bool, const std::string&) {
                                     return RunScript(program, label, arguments, input, output);
                                 }};
};

// Two TEXT to HTML converters split by a lone "@" line; the second wraps in div, so running it
// instead of the first would show.
const char* const kConverterTools = "@id=first\n@label=Text to HTML\n@type=converter\n@convertfrom=TEXT\n"
                                    "@convertto=HTML\n@commandlineapp=wrap:p\n"
                                    "@startingargs=--in \"%INFILE%\" --out \"%OUTFILE%\"\n"
                                    "@\n@id=second\n@label=Second\n@type=converter\n@convertfrom=TEXT\n"
                                    "@convertto=HTML\n@commandlineapp=wrap:div\n";

} // namespace

TEST_F(FormatConvertersTest, EqualNamesNeedNoToolButLetterCaseCounts)
{
    // No converter exists at all, so the equal-name case must succeed without one; "html" to
    // "HTML" then shows that names compare with letter case.
    Catalogue("@id=x\n@type=search\n");
    EXPECT_EQ(Convert("HTML", "HTML", "<b>a</b>"), "");
    EXPECT_EQ(converted, "<b>a</b>");
    EXPECT_TRUE(calls.empty());

    const std::string message = "ERROR: Could not find a format converter from html to HTML.";
    EXPECT_EQ(Convert("html", "HTML", "x"), message);
    EXPECT_EQ(host.log, std::vector<std::string>{message});
    EXPECT_EQ(host.status, std::vector<std::string>{message});
    EXPECT_EQ(host.beeps, 1);
}

TEST_F(FormatConvertersTest, TheFirstConverterInCatalogueOrderRunsWithItsOwnArguments)
{
    Catalogue(kConverterTools);
    EXPECT_EQ(Convert("TEXT", "HTML", "hi"), "");
    EXPECT_EQ(converted, "<p>hi</p>");
    ASSERT_EQ(calls.size(), 1u);
    // The temporary files are named after the converter's label; the arguments are
    // the tool's own, without any added file arguments.
    EXPECT_EQ(calls[0].label, "Text to HTML");
    EXPECT_EQ(calls[0].arguments, "--in \"%INFILE%\" --out \"%OUTFILE%\"");
}

TEST_F(FormatConvertersTest, AChainRunsItsHelpersInOrderOnEachOthersOutput)
{
    // Helpers run in listed order on each other's output, a helper's own chain runs before it, and
    // the converter's program runs last: x, <s>x</s>, <i>…</i>, <w>…</w>, <body>…</body>.
    Catalogue("@id=conv\n@label=Chained\n@type=converter\n@convertfrom=MD\n@convertto=HTML\n"
              "@chain=strip, wrap\n@commandlineapp=wrap:body\n"
              "@\n@id=strip\n@label=Strip\n@commandlineapp=wrap:s\n"
              "@\n@id=wrap\n@label=Wrap\n@chain=inner\n@commandlineapp=wrap:w\n"
              "@\n@id=inner\n@label=Inner\n@commandlineapp=wrap:i\n");
    EXPECT_EQ(Convert("MD", "HTML", "x"), "");
    EXPECT_EQ(converted, "<body><w><i><s>x</s></i></w></body>");
    EXPECT_EQ(Programs(), (std::vector<std::string>{"wrap:s", "wrap:i", "wrap:w", "wrap:body"}));
}

TEST_F(FormatConvertersTest, ChainFailures)
{
    const struct {
        const char* name;
        const char* tools;
        const char* error;
        const char* logged;
        std::vector<std::string> programs;
    } cases[] = {
        {"missing helper", "@id=conv\n@label=Conv\n@type=converter\n@convertfrom=A\n@convertto=HTML\n@chain=nohelper\n",
         "Script error. Could not find entry for CHAIN CONVERTER HELPER script 'nohelper' (requested by script Conv). "
         "Scripting aborted.",
         "", {}},
        {"names itself", "@id=conv\n@type=converter\n@convertfrom=A\n@convertto=HTML\n@chain=conv\n@commandlineapp=wrap:p\n",
         "Script error. Recursive entry for CHAIN CONVERTER HELPER script 'conv'. Scripting aborted.", "", {}},
        {"comes back through another",
         "@id=conv\n@type=converter\n@convertfrom=A\n@convertto=HTML\n@chain=b\n@commandlineapp=wrap:p\n"
         "@\n@id=b\n@chain=c\n@commandlineapp=wrap:b\n@\n@id=c\n@chain=conv\n@commandlineapp=wrap:c\n",
         "Script error. Recursive entry for CHAIN CONVERTER HELPER script 'conv'. Scripting aborted.",
         "Script error. Script for CHAIN CONVERTER HELPER script 'b' failed. Scripting aborted.", {}},
        {"failing helper",
         "@id=conv\n@type=converter\n@convertfrom=A\n@convertto=HTML\n@chain=bad\n@commandlineapp=wrap:p\n"
         "@\n@id=bad\n@commandlineapp=fail\n",
         "Script failed to execute (fail).", "Script error. Script for CHAIN CONVERTER HELPER script 'bad' failed. "
         "Scripting aborted.", {"fail"}},
        {"chain converter without a program", "@id=conv\n@type=converter\n@convertfrom=A\n@convertto=HTML\n@chain=h\n"
         "@\n@id=h\n@commandlineapp=wrap:h\n",
         "Script failed to execute ().", "ERROR: Format converter failed to convert from A to HTML", {"wrap:h", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing calls and the log per case keeps one case's records from satisfying the next.
        // In the cycle conv, b, c, conv no program runs before the recursion is found.
        calls.clear();
        host.log.clear();
        Catalogue(c.tools);
        EXPECT_EQ(Convert("A", "HTML", "x"), c.error);
        EXPECT_EQ(Programs(), c.programs);
        // An empty logged text means the case checks no log line.
        if (*c.logged != '\0') {
            EXPECT_NE(std::find(host.log.begin(), host.log.end(), c.logged), host.log.end());
        }
    }
}

TEST_F(FormatConvertersTest, AConverterMayRunAgainAfterAChainFailed)
{
    // The list of converters in progress empties however a run ends.
    Catalogue("@id=conv\n@type=converter\n@convertfrom=A\n@convertto=HTML\n@chain=bad\n@commandlineapp=wrap:p\n"
              "@\n@id=bad\n@commandlineapp=fail\n@\n@id=ok\n@type=converter\n@convertfrom=B\n@convertto=HTML\n"
              "@chain=conv2\n@commandlineapp=wrap:o\n@\n@id=conv2\n@commandlineapp=wrap:c\n");
    // Fails because helper bad fails; the B conversion chains conv2 and succeeds only if nothing
    // stayed marked in progress: x, <c>x</c>, <o><c>x</c></o>.
    EXPECT_NE(Convert("A", "HTML", "x"), "");
    EXPECT_EQ(Convert("B", "HTML", "x"), "");
    EXPECT_EQ(converted, "<o><c>x</c></o>");
}
