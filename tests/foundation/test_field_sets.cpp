/*
 * Tests TFieldFile, which keeps string fields in its sorted Fields map, and ReplaceFieldsIn, which
 * applies a map of text replacements. SetField stores or replaces a value, and GetField looks up
 * an exact key and returns the given default on a miss. FilenameFolder derives a folder from the
 * "filename" field.
 */
#include <string>

#include <gtest/gtest.h>

#include "Tfieldfile.h"

namespace {

TEST(TFieldFile, GetFieldFindsExactKeysOnlyAndAddsNothing)
{
    TFieldFile tool;
    tool.SetField("label", "Search");
    EXPECT_EQ(tool.GetField("label", "none"), "Search");
    EXPECT_EQ(tool.GetField("Label", "none"), "none");
    EXPECT_EQ(tool.GetField("missing", "none"), "none");
    // A lookup that misses must not insert its key, so the map still holds one field.
    EXPECT_EQ(tool.Fields.size(), 1u);
}

TEST(TFieldFile, SettingAKeyAgainReplacesItsValue)
{
    TFieldFile tool;
    tool.SetField("id", "one");
    tool.SetField("id", "two");
    EXPECT_EQ(tool.Fields.size(), 1u);
    EXPECT_EQ(tool.GetField("id", ""), "two");
}

// Keys compare as unsigned bytes, so bytes from 128 up sort after every ASCII letter. "z" comes
// before "zz" because a prefix sorts first.
TEST(TFieldFile, KeysSortByUnsignedBytes)
{
    TFieldFile fields;
    fields.SetField("\xC3\xA9t\xC3\xA9", "1");
    fields.SetField("z", "2");
    fields.SetField("zz", "3");
    ASSERT_EQ(fields.Fields.size(), 3u);
    auto it = fields.Fields.begin();
    EXPECT_EQ((it++)->first, "z");
    EXPECT_EQ((it++)->first, "zz");
    EXPECT_EQ(it->first, "\xC3\xA9t\xC3\xA9");
}

// The filename is trimmed before its folder is taken. A bare name, an empty value or a missing
// field gives "".
TEST(TFieldFile, FilenameFolderIsTheFolderOfTheFilenameField)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/app/Tools/search/x.tool", "/opt/app/Tools/search"},
        {"x.tool", ""},
        {"", ""},
        {" /a/b/x.tool ", "/a/b"},
    };
    for (const auto& [filename, folder] : cases) {
        TFieldFile tool;
        tool.SetField("filename", filename);
        EXPECT_EQ(tool.FilenameFolder(), folder) << "filename '" << filename << "'";
    }
    EXPECT_EQ(TFieldFile().FilenameFolder(), "");
}

struct ReplaceCase {
    const char* what;
    std::string text;
    Tstrstrmap fields;
    std::string result;
};

// Each key runs over the whole text in ascending key order and replaces every occurrence. The
// search goes on after the inserted value, so "[%A%]" is not expanded again. An earlier key's
// output can still be replaced by a later key. An empty key changes nothing.
TEST(ReplaceFieldsIn, AppliesKeysInAscendingOrder)
{
    const ReplaceCase cases[] = {
        {"every occurrence", "%A% and %A%", {{"%A%", "x"}}, "x and x"},
        {"earlier key's value seen by a later key", "%K1%", {{"%K1%", "%K2%"}, {"%K2%", "x"}}, "x"},
        {"later key's value not seen by an earlier key", "%K2%", {{"%K1%", "x"}, {"%K2%", "%K1%"}}, "%K1%"},
        {"own key inserted once per occurrence", "%A%-%A%", {{"%A%", "[%A%]"}}, "[%A%]-[%A%]"},
        {"empty map", "text", {}, "text"},
        {"empty text", "", {{"%A%", "x"}}, ""},
        {"empty key ends", "abc", {{"", "x"}}, "abc"},
        {"bytes from 128 up", "%N% caf\xC3\xA9", {{"%N%", "th\xC3\xA9"}}, "th\xC3\xA9 caf\xC3\xA9"},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReplaceFieldsIn(c.text, c.fields), c.result);
    }
}

} // namespace
