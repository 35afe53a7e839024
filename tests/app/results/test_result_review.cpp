/*
 * Checks the review of results against override rules, which are lines such as
 * "url=...|||score=..." matched against a result's link title and address. Rules are read in
 * order, and the first matching rule that has a score adds its amount to the base score, clamped
 * to 32-bit. The same rule text feeds base-score lookup, grid rows grouped by label, rule
 * rewriting when a result is toggled, and filtering for output by threshold. TScoreRules, which
 * reads the rules once, must decide exactly as the line walk of MatchScoreLines does.
 */
#include <gtest/gtest.h>

#include <climits>

#include "ResultReview.h"

namespace {

// Two results under label A and one under B; only the first has a score (50), and the others show
// the default 100 in the grid.
const std::string kThreeResults = "label=A|||url=u1|||linktitle=t1|||score=50\r\n"
                                  "label=A|||url=u2\r\n"
                                  "label=B|||url=u3";

// Each row becomes its number, G for a group or R for a result, its label text, its score, and +
// when enabled or - when not.
std::string Rows(const std::vector<TResultGridRow>& rows)
{
    std::string text;
    for (const TResultGridRow& row : rows)
        text += std::to_string(row.number) + (row.group ? "G " : "R ") + row.labelText + ":" +
                std::to_string(row.score) + (row.enabled ? "+" : "-") + " ";
    return text;
}

} // namespace

TEST(ResultReview, MatchFieldIgnoresCaseAndMatchesInsideUnlessExact)
{
    const struct {
        const char* line;
        const char* result;
        bool exact;
        bool matches;
    } cases[] = {
        {"EXAMPLE", "site/Example/page", false, true},  {"EXAMPLE", "site/Example/page", true, false},
        {"Example", "EXAMPLE", true, true},              {"", "", false, true},
        {"", "anything", false, false},                  {"page/x", "page", false, false},
        {"\xc3\x84pfel", "gr\xc3\xbcne \xc3\xa4pfel", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " in " + c.result);
        // A rule value matches when it occurs in the result's field ignoring case, or equals it
        // when exact. An empty value matches only an empty field, and the case folding covers "Ä"
        // and "ä".
        EXPECT_EQ(MatchField(c.line, c.result, c.exact), c.matches);
    }
}

TEST(ResultReview, OverrideRulesAddTheFirstMatchingAmount)
{
    const struct {
        const char* overrides;
        const char* title;
        const char* address;
        int32_t base;
        int32_t adjusted;
    } cases[] = {
        {"url=EXAMPLE|||score=-200", "", "site/Example/page", 100, -100},
        {"url=u|||score=+10\nurl=u|||score=+500", "", "u", 100, 110},
        {"url=u\nurl=u|||score=7", "", "u", 100, 107},          // a rule without a score is passed over
        {"# url=u|||score=9\nurl=u|||score=1", "", "u", 0, 1},  // comment lines are no rules
        {"linktitle=Pie|||score=+5", "Apple pie", "", 100, 105},
        {"linktitle=Pie|||score=+5", "", "pie.example", 100, 100},
        {"score=+5", "t", "u", 100, 100},                         // names neither field: never matches
        {"url=u|||score=abc", "", "u", 100, 100},                 // no number adds 0
        {"url=u|||score=2147483647", "", "u", 100, INT32_MAX},    // clamped, not wrapped
        {"url=u|||score=-2147483648", "", "u", -100, INT32_MIN},
    };
    // In the cases, linktitle rules look in the title and url rules in the address. A rule naming
    // neither never matches, and a non-number adds 0. 100 + 2147483647 clamps to INT32_MAX instead
    // of wrapping.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overrides);
        EXPECT_EQ(ApplyScoreOverrides(c.overrides, "", c.title, c.address, c.base), c.adjusted);
        // With these flags MatchScoreLines must equal ApplyScoreOverrides.
        EXPECT_EQ(MatchScoreLines(c.overrides, "", c.title, c.address, c.base, true, false), c.adjusted);
    }
    EXPECT_EQ(MatchScoreLines("url=u|||linktitle=t|||score=9", "", "t", "", 3, false, true), 3);
    // With the flags swapped, every named field must match: title "t" alone leaves base 3. When
    // both fields match, the result is 9, not 3 + 9, so the rule's amount replaces the score.
    EXPECT_EQ(MatchScoreLines("url=u|||linktitle=t|||score=9", "", "my t", "my u", 3, false, true), 9);
}

TEST(ResultReview, BaseScoreIsTheResultsOwnLine)
{
    // The first line's title and address occur inside the second result's: it belongs
    // to another result and must not give the second its score.
    const std::string results = "label=A|||linktitle=Pie|||url=x.org|||score=7\n"
                                "label=A|||linktitle=Apple Pie|||url=x.org/apple|||score=60\n"
                                "label=B|||linktitle=NoScore|||url=n.org";
    // The title and address must equal the result's own line, ignoring case, so 60 comes from the
    // second line. The first line's "Pie"/"x.org" only occur inside these values and do not count.
    EXPECT_EQ(BaseResultScore(results, "", "apple pie", "X.ORG/apple", 100), 60);
    EXPECT_EQ(BaseResultScore(results, "", "Pie", "x.org", 100), 7);
    // A matching line without a score, or no matching line at all, yields the default passed in
    // (100, then 42).
    EXPECT_EQ(BaseResultScore(results, "", "NoScore", "n.org", 100), 100);
    EXPECT_EQ(BaseResultScore(results, "", "other", "x.org", 42), 42);
}

TEST(ResultReview, GridGroupsFollowTheTextOrder)
{
    TResultReview review;
    review.SetResults(kThreeResults);
    // Each run of one label gets a group row, shown as 100 and enabled. At threshold 60 the result
    // scored 50 is disabled.
    EXPECT_EQ(Rows(review.GridRows(0)), "1G A:100+ 2R t1:50+ 3R :100+ 4G B:100+ 5R :100+ ");
    EXPECT_EQ(Rows(review.GridRows(60)), "1G A:100+ 2R t1:50- 3R :100+ 4G B:100+ 5R :100+ ");

    // A label that comes back after another starts a second group; comments are no rows.
    review.SetResults("label=A|||url=1\n# note\nlabel=B|||url=2\nlabel=A|||url=3|||search=s");
    // A comment line makes no row, and label A after B starts a new group 5G.
    EXPECT_EQ(Rows(review.GridRows(0)), "1G A:100+ 2R :100+ 3G B:100+ 4R :100+ 5G A:100+ 6R :100+ ");

    review.SetResults("label=A|||search=red apple|||url=u|||x=1|||excerpthtml=<b>e</b>");
    const std::vector<TResultGridRow> rows = review.GridRows(0);
    ASSERT_EQ(rows.size(), 2u);
    // The group row's other holds the search part; a result row holds the unknown parts, its url
    // and its excerpt.
    EXPECT_EQ(rows[0].other, "search=red apple");
    EXPECT_EQ(rows[1].other, "x=1");
    EXPECT_EQ(rows[1].url, "u");
    EXPECT_EQ(rows[1].excerpthtml, "<b>e</b>");

    review.SetResults("");
    EXPECT_TRUE(review.GridRows(0).empty());
}

TEST(ResultReview, GridScoresFollowTheOverrides)
{
    TResultReview review;
    review.SetResults("label=A|||url=site/Example/page\nlabel=A|||url=huge|||score=2147483000");
    review.SetOverrides("url=EXAMPLE|||score=-200\nurl=huge|||score=+2000");
    // 100 - 200 = -100 falls below threshold 0 and is disabled. 2147483000 + 2000 clamps to
    // 2147483647.
    EXPECT_EQ(Rows(review.GridRows(0)), "1G A:100+ 2R :-100- 3R :2147483647+ ");
}

TEST(ResultReview, ReplaceTouchesOnlyTheResultsOwnRules)
{
    const std::string overrides = "# mine\n"
                                  "linktitle=Shared Title|||score=+50\n"
                                  "\n"
                                  "URL=x\n"
                                  "url=HTTP://A.ORG/1|||score=-200\n"
                                  "url=http://a.org/1|||linktitle=Shared Title|||score=+1\n"
                                  "url=http://a.org|||score=+3";
    // Removing the result's own rule keeps the hand-written title rule of another result,
    // the rule that also names a title, and the rule for a shorter address.
    EXPECT_EQ(ReplaceScoreOverride(overrides, "", "Shared Title", "http://a.org/1", ""),
              "# mine\r\nlinktitle=Shared Title|||score=+50\r\nURL=x\r\n"
              "url=http://a.org/1|||linktitle=Shared Title|||score=+1\r\nurl=http://a.org|||score=+3");
    // A replacement takes the old rule's place; a rule that replaces nothing goes first.
    EXPECT_EQ(ReplaceScoreOverride("a=1\nurl=u|||score=5\nb=2", "", "t", "U", "url=u|||score=9"),
              "a=1\r\nurl=u|||score=9\r\nb=2");
    // A replacement that finds no old rule goes first.
    EXPECT_EQ(ReplaceScoreOverride("a=1", "", "t", "u", "url=u|||score=9"), "url=u|||score=9\r\na=1");
    // Without an address the link title keys the rule; a label keys it before both.
    EXPECT_EQ(ReplaceScoreOverride("linktitle=T|||score=1\nurl=u|||score=2", "", "t", "", ""), "url=u|||score=2");
    EXPECT_EQ(ReplaceScoreOverride("label=A|||score=1\nurl=u|||score=2", "a", "t", "u", ""), "url=u|||score=2");
}

TEST(ResultReview, ToggleMirrorsTheScoreAboutTheThreshold)
{
    const struct {
        const char* name;
        const char* overrides;
        const char* results;
        int32_t threshold;
        int direction;
        const char* title;
        const char* address;
        const char* newOverrides;
        int32_t score;
    } cases[] = {
        {"uncheck writes a rule first", "old=1", "label=A|||url=u|||linktitle=t", 0, -1, "t", "u", "url=u|||score=-200\r\nold=1",
         -100},
        {"check removes that rule", "url=u|||score=-200\nold=1", "label=A|||url=u|||linktitle=t", 0, +1, "t", "u", "old=1", 100},
        {"at the threshold counts as above", "", "label=A|||url=u|||linktitle=t|||score=50", 50, -1, "t", "u", "url=u|||score=-2",
         48},
        {"check below writes a positive rule", "", "label=A|||url=u|||linktitle=t|||score=-30", 10, +1, "t", "u",
         "url=u|||score=+80", 50},
        {"already checked writes nothing", "keep=1", "label=A|||url=u|||linktitle=t", 0, +1, "t", "u", "keep=1", 100},
        {"already unchecked writes nothing", "keep=1", "label=A|||url=u|||linktitle=t|||score=-5", 0, -1, "t", "u", "keep=1", -5},
        {"no address keys on the title", "", "label=A|||linktitle=t", 0, -1, "t", "", "linktitle=t|||score=-200",
         -100},
        {"huge scores clamp", "", "label=A|||url=u|||linktitle=t|||score=2147483647", -2147483647, -1, "t", "u",
         "url=u|||score=-2147483648", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TToggleOutcome outcome =
            ToggleResultScore(c.overrides, c.results, c.threshold, "", c.title, c.address, c.direction);
        // When nothing was rewritten, the old overrides must already be the expected text.
        EXPECT_EQ(outcome.rewritten ? outcome.overrides : std::string(c.overrides), c.newOverrides);
        // Unchecking 100 at threshold 0 writes -200 and gives -100. A score already on the wanted
        // side writes nothing. 50 sitting at threshold 50 counts as checked, so unchecking must
        // bring it below, to 48.
        EXPECT_EQ(outcome.score, c.score);
    }
}

TEST(ResultReview, ToggleKeepsAnotherResultsRuleThatSharesTheTitle)
{
    const std::string results = "label=A|||linktitle=Same|||url=a.org\nlabel=B|||linktitle=Same|||url=b.org";
    const std::string handWritten = "linktitle=Same|||score=+50";
    // Before the toggle the hand-written +50 makes 150, which mirrored about 0 is -150. The new
    // url rule goes first, so it alone applies: 100 - 250 = -150, while the other result keeps the
    // shared title rule.
    const TToggleOutcome outcome = ToggleResultScore(handWritten, results, 0, "", "Same", "a.org", -1);
    EXPECT_EQ(outcome.overrides, "url=a.org|||score=-250\r\n" + handWritten);
    EXPECT_EQ(outcome.score, -150);
}

TEST(ResultReview, FilterKeepsCommentsAndPutsTheAdjustedScoreLast)
{
    const std::string results = "# intro\r\nlabel=A|||score=10|||url=u|||x=1";
    // Comments stay and the score moves to the end of its line. At threshold 20, score 10 is
    // dropped, but with +15 it becomes 25 and passes.
    EXPECT_EQ(FilterResultsForOutput(results, "", 0), "# intro\r\nlabel=A|||url=u|||x=1|||score=10");
    EXPECT_EQ(FilterResultsForOutput(results, "", 20), "# intro");
    EXPECT_EQ(FilterResultsForOutput(results, "url=u|||score=+15", 20), "# intro\r\nlabel=A|||url=u|||x=1|||score=25");
    // A part without '=' is written as "note=", and of two scores the last is kept.
    EXPECT_EQ(FilterResultsForOutput("label=A|||url=u|||note|||score=1|||score=2", "", 0),
              "label=A|||url=u|||note=|||score=2");
    // 2147483647 + 9 clamps, so the written score stays 2147483647.
    EXPECT_EQ(FilterResultsForOutput("label=A|||url=u|||score=2147483647", "url=u|||score=+9", INT32_MIN),
              "label=A|||url=u|||score=2147483647");
}

TEST(ResultReview, ParsedInputRowsAreCompleteOnlyWithLabelAndSearch)
{
    const TParsedInputRows both = ParsedInputRows("label=a|||search=b|||x=1\n# c\nlabel=d|||search=e");
    ASSERT_EQ(both.rows.size(), 2u);
    // Complete only when every row has both label and search. Comments are no rows, and other
    // keeps the extra parts.
    EXPECT_TRUE(both.complete);
    EXPECT_EQ(both.rows[0].other, "x=1");
    EXPECT_FALSE(ParsedInputRows("label=a|||search=b\nlabel=c").complete);
    // Empty text, or text holding only comments, is never complete.
    EXPECT_FALSE(ParsedInputRows("").complete);
    EXPECT_FALSE(ParsedInputRows("# only a comment").complete);
}

// The rules read once (with their byte pairs) decide as the plain walk over the
// override text does, for addresses and titles that hold a rule's value, that hold
// all its letters in another order, and that hold none of it.
TEST(ResultReview, RulesReadOnceDecideAsTheWalkOverTheText)
{
    // The values include letters in other orders, values that contain one another, case variants
    // and non-ASCII, so containment, case folding and order are all exercised.
    const std::string values[] = {"", "a", "ab", "ba", "abc", "cab", "bca", "Shop.Example", "shop.example.com/x",
                                  "example", "\xc3\x84pfel", "gr\xc3\xbcne \xc3\xa4pfel", "pfel", "x/ab/c"};
    std::string overrides;
    int amount = 1;
    for (const std::string& value : values) {
        overrides += "url=" + value + "|||score=" + std::to_string(amount++) + "\r\n";
        overrides += "linktitle=" + value + "|||score=" + std::to_string(amount++) + "\r\n";
    }
    for (std::size_t first = 0; first < std::size(values); ++first) {
        // Each rule in turn goes first, so every one of them gets to decide.
        const std::string rules = overrides.substr(overrides.find("url=" + values[first] + "|||")) + overrides;
        // The rules are read once per text, then applied to each pair of title and address below.
        const TScoreRules read(rules);
        for (const std::string& title : values)
            for (const std::string& address : values) {
                SCOPED_TRACE(rules.substr(0, rules.find('\r')) + " on '" + title + "', '" + address + "'");
                EXPECT_EQ(read.Apply(title, address, 1000),
                          MatchScoreLines(rules, "", title, address, 1000, true, false));
            }
    }
}
