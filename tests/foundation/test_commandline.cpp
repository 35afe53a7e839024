/*
 * Checks the command-line quoting and splitting helpers against each other. The first test fixes
 * what QuoteForArgument returns for single arguments. The second fixes how SplitCommandLine breaks
 * a line into arguments. The third joins whole argument lists with QuotedCommandLine and expects
 * SplitCommandLine to give each list back unchanged; the vectors are compared as BracketedList
 * text.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kvutils_commandparse.h"
#include "TextLists.h"

namespace {

// A backslash stays single unless a quote follows it. Trailing backslashes double because the
// closing quote follows them. For example, a\"b becomes "a\\\"b": the backslash before the quote
// is doubled, and the quote gets one more backslash.
TEST(QuoteForArgument, EscapesQuotesAndTheBackslashesBeforeThem)
{
    struct Case {
        std::string argument;
        std::string quoted;
    } const cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"two words", "\"two words\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\b", "\"a\\b\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"folder\\", "\"folder\\\\\""},
        {"folder\\\\", "\"folder\\\\\\\\\""},
    };
    for (const Case& c : cases) {
        // Failures are labelled with the argument, so one failing case can be told from the rest.
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(QuoteForArgument(c.argument), c.quoted);
    }
}

// Spaces and tabs separate arguments, and a newline does not. 2n backslashes before a quote give n
// backslashes and toggle quoting, while 2n+1 give n backslashes and a literal quote. Inside
// quotes, two quotes in a row give one literal quote. An unclosed quote runs to the end of the
// line.
TEST(SplitCommandLine, FollowsTheCRuntimeRules)
{
    struct Case {
        std::string line;
        std::vector<std::string> arguments;
    } const cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  lead  trail  ", {"lead", "trail"}},
        {"\"a b\" c", {"a b", "c"}},
        {"\"\" x \"\"", {"", "x", ""}},
        {"a\"b c\"d", {"ab cd"}},
        {"a\\b c\\\\d", {"a\\b", "c\\\\d"}},
        {"a\\\"b", {"a\"b"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"a\\\\\\\"b", {"a\\\"b"}},
        {"\"x\"\"y\"", {"x\"y"}},
        {"\"a\"\"\"", {"a\""}},
        {"\"unclosed arg", {"unclosed arg"}},
        {"trailing\\", {"trailing\\"}},
        {"--infile \"/tmp/in put.txt\" --label \"Top sites 2.0\"",
         {"--infile", "/tmp/in put.txt", "--label", "Top sites 2.0"}},
        {"line\nbreak", {"line\nbreak"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(BracketedList(SplitCommandLine(c.line)), BracketedList(c.arguments));
    }
}

// The lists hold quotes, backslashes, shell symbols, control characters and bytes from 128 up.
// Each must come back byte for byte after a round trip.
TEST(SplitCommandLine, IsTheInverseOfQuoteForArgument)
{
    const std::vector<std::vector<std::string>> lists = {
        {"plain"},
        {"two words", "three more words"},
        {""},
        {"", "", ""},
        {"say \"hi\"", "\"", "\"\"", "\"\"\""},
        {"a\\", "a\\\\", "\\\"", "\\\\\"", "back\\slash", "\\"},
        {"C:\\Program Files\\", "dir\\\"name"},
        {"100%", "%PATH%", "$HOME", "${x}", "a&b", "a|b", "a;b", "`id`", "$(id)"},
        {"new\nline", "cr\rlf\r\n", "tab\there", " lead", "trail "},
        {"caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80 smile"},
        {"*.txt", "?", "~", "<in", ">out", "!", "#", "'single'"},
    };
    for (const auto& arguments : lists) {
        const std::string line = QuotedCommandLine(arguments);
        SCOPED_TRACE(line);
        EXPECT_EQ(BracketedList(SplitCommandLine(line)), BracketedList(arguments));
    }
}

} // namespace
