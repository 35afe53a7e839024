#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "ProjectStore.h"

namespace {

using namespace ProjectXmlErrors;

std::string ReadDataFile(const std::string& name)
{
    const char* folder = std::getenv("MV_TEST_DATA_DIR");
    std::ifstream in(std::string(folder ? folder : ".") + "/projects/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* const PreprocessList =
    "id=trimnumbers#&#label=Text.Trim numbers#&#opt=#&#desc=Text.Trim numbers#&#enab=True\r\n"
    "id=splitdash#&#label=Text.Split at dash#&#opt=--sep \" - \"#&#desc=Text.Split at dash (--sep \" - \")#&#enab=False";
const char* const SearchList = "id=websearch#&#label=Web.Plain search#&#opt=-n 5 --site 'a&b'#&#desc=Web.Plain search "
                               "(-n 5 --site 'a&b')#&#enab=True";
const char* const OutputList = "id=htmllist#&#label=Output.<ul> list#&#opt=#&#desc=Output.<ul> list#&#enab=True";

TEST(ProjectStore, WritesTheGoldenFileFromItsValues)
{
    const std::string golden = ReadDataFile("golden.mvqproject");
    ASSERT_FALSE(golden.empty());
    TProjectStore store;
    // Set out of order: the file orders the keys itself, an empty value included.
    store.SetValue("ClientData", "Script_Search", SearchList);
    store.SetValue("ClientData", "Script_Preprocess", PreprocessList);
    store.SetValue("ClientData", "Script_Postprocess", "");
    store.SetValue("ClientData", "acEditScoreThreshold.Text", "+05");
    store.SetValue("ClientData", "Script_Output", "old value");
    store.SetValue("clientdata", "script_output", OutputList);
    EXPECT_EQ(store.ToXml(), golden);
}

TEST(ProjectStore, ReadsTheGoldenFileBackByteForByte)
{
    const std::string golden = ReadDataFile("golden.mvqproject");
    TProjectStore store;
    ASSERT_EQ(store.ReadXml(golden), "");
    ASSERT_NE(store.Value("ClientData", "Script_Preprocess"), nullptr);
    EXPECT_EQ(*store.Value("ClientData", "Script_Preprocess"), PreprocessList);
    EXPECT_EQ(*store.Value("ClientData", "Script_Search"), SearchList);
    EXPECT_EQ(*store.Value("ClientData", "Script_Output"), OutputList);
    EXPECT_EQ(*store.Value("ClientData", "Script_Postprocess"), "");
    EXPECT_EQ(*store.Value("ClientData", "acEditScoreThreshold.Text"), "+05");
    EXPECT_EQ(store.Value("ClientData", "Missing"), nullptr);
    EXPECT_EQ(store.ToXml(), golden);
}

TEST(ProjectStore, ReaderSkipsWhatIsNoKeyAndKeepsOtherKeys)
{
    const std::string text =
        "junk before the root\n<?xml version='1.0' encoding='UTF-8'?>\n"
        "<!DOCTYPE document [ <!ENTITY x \"y\"> ]>\n<!-- a comment with <tags> -->\n"
        "<document version=\"2\">\n"
        "<ClientData>\n"
        "  <Script_Output><![CDATA[ignored]]>a<!-- inside -->b</Script_Output>\n"
        "  <Empty/>\n"
        "  <Tab a = 'x' >&cr;&LF;&Tab;&#65;&#x42;&#X63;&#233;&#x1F600;</Tab>\n"
        "</ClientData>\n"
        "<Other><Kept>1&amp;2</Kept></Other>\n"
        "</document>\n"
        "text after the root <<< is not read";
    TProjectStore store;
    ASSERT_EQ(store.ReadXml(text), "");
    EXPECT_EQ(*store.Value("ClientData", "Script_Output"), "ab");
    EXPECT_EQ(*store.Value("ClientData", "Empty"), "");
    EXPECT_EQ(*store.Value("ClientData", "Tab"), "\r\n\tABc\xC3\xA9\xF0\x9F\x98\x80");
    // Keys the program does not use go back into the next save.
    EXPECT_NE(store.ToXml().find("  <Other>\r\n    <Kept>1&amp;2</Kept>\r\n  </Other>\r\n"), std::string::npos);
}

TEST(ProjectStore, MalformedFilesFailWithTheirMessageAndLeaveTheStore)
{
    const auto file = [](const std::string& body) {
        return "<DOCUMENT>\r\n  <ClientData>\r\n" + body + "\r\n  </ClientData>\r\n</DOCUMENT>\r\n";
    };
    const struct {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"entity without end", file("<K>a &amp b</K>"), NoEntityEnd},
        {"entity at the end", file("<K>a &amp</K>"), NoEntityEnd},
        {"unknown entity", file("<K>&nbsp;</K>"), UnknownEntity},
        {"reference beyond Unicode", file("<K>&#x110000;</K>"), UnknownEntity},
        {"reference with many digits", file("<K>&#99999999999999999999;</K>"), UnknownEntity},
        {"reference to a surrogate", file("<K>&#xD800;</K>"), UnknownEntity},
        {"reference to zero", file("<K>&#0;</K>"), UnknownEntity},
        {"reference without digits", file("<K>&#x;</K>"), UnknownEntity},
        {"start tag without its end mark", file("<K</K>"), MissingEndTagMark},
        {"end tag without its end mark", file("<K>x</K <L>"), MissingEndTagMark},
        {"attribute without equality sign", file("<K size>x</K>"), MissingEqualitySign},
        {"attribute without quotes", file("<K size=3>x</K>"), MissingQuotationMark},
        {"file ends inside a tag", "<DOCUMENT><ClientData><K", UnexpectedEndOfFile},
        {"file ends inside an element", "<DOCUMENT><ClientData><K>value", UnexpectedEndOfFile},
        {"file ends inside a comment", "<DOCUMENT><!-- no end", UnexpectedEndOfFile},
        {"empty file", "", UnexpectedEndOfFile},
        {"no DOCUMENT root", "<Other><ClientData><K>1</K></ClientData></Other>", UnexpectedEndOfFile},
        {"end tag of another element", file("<K>x</L>"), MissingBeginTagMark},
        {"end tag without start tag", "</DOCUMENT>", MissingBeginTagMark},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProjectStore store;
        store.SetValue("ClientData", "K", "before");
        EXPECT_EQ(store.ReadXml(c.text), c.error);
        EXPECT_EQ(*store.Value("ClientData", "K"), "before");
    }
}

TEST(ProjectStore, ValueEscapesRoundTrip)
{
    const std::string value = "\"&'<>\r\n\t  #&# &amp; \xC3\xA9 ";
    EXPECT_EQ(EncodeXmlValue(value), "&quot;&amp;&apos;&lt;&gt;\r\n\t  #&amp;# &amp;amp; \xC3\xA9 ");
    const TXmlDecodeResult decoded = DecodeXmlValue(EncodeXmlValue(value));
    EXPECT_EQ(decoded.Error, "");
    EXPECT_EQ(decoded.Text, value);
}

TEST(ProjectStore, LongRunsOfMarkupStayReadable)
{
    // Deep nesting would exhaust a recursive reader; lone ampersands a quadratic one.
    std::string deep = "<DOCUMENT>";
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    TProjectStore store;
    EXPECT_EQ(store.ReadXml(deep), UnexpectedEndOfFile);
    EXPECT_EQ(DecodeXmlValue(std::string(200000, '&')).Error, NoEntityEnd);
}

} // namespace
