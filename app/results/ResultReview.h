#pragma once

// Result review: the score arithmetic behind the result grid, the override rules that
// checking and unchecking a result write, the rows the two grids show and the output
// stage's input. Needs no window: the main window passes its override text and its
// threshold in and shows what comes back. Texts are UTF-8 Result-line texts; every
// walk over a text is one pass, so 10,000 results cost ten times 1,000.
//
// Scores are 32-bit. Sums and differences are taken in 64 bits and clamped to the
// 32-bit range, so a rule of +2147483647 on a result of 100 gives 2147483647, not a
// negative number.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ResultLines.h"

// The value clamped to the 32-bit range.
int32_t ClampScore(int64_t value);

// Both lower-cased: equal texts match; otherwise, unless exact, the line value
// matches when it occurs inside the result value. An empty line value matches only
// an empty result value.
bool MatchField(std::string_view lineValue, std::string_view resultValue, bool exact);

// The first content line of lines that matches the result and carries a score
// decides: its score, plus base when add. Without both, a line matches on its
// linktitle (when linkTitle is not empty) or its url (when address is not empty);
// with both, on the two together. No deciding line: base. The label takes no part.
int32_t MatchScoreLines(std::string_view lines, std::string_view label, std::string_view linkTitle,
                        std::string_view address, int32_t base, bool add, bool both);

// A text lower-cased, with the pairs of adjacent bytes it holds, each hashed to one
// of 64 bits. A text can hold another only when it holds every pair of it: one test
// passes over most rules for a result before any search inside its texts, which
// lets every row be re-scored after each check, uncheck or rule edit.
struct TLoweredText {
    std::string text;
    uint64_t pairs = 0;
};
TLoweredText LoweredText(std::string_view text);

// The override list, read once for many look-ups.
class TScoreRules
{
public:
    TScoreRules() = default;
    explicit TScoreRules(std::string_view overrides);

    // The result's adjusted score: base plus the amount of the first rule whose
    // linktitle or url occurs in the result's title or address, ignoring case.
    int32_t Apply(std::string_view linkTitle, std::string_view address, int32_t base) const;
    // The same for a title and address that are already lowered.
    int32_t ApplyLowered(const TLoweredText& title, const TLoweredText& address, int32_t base) const;

private:
    struct TRule {
        TLoweredText linktitle;
        TLoweredText url;
        int32_t amount = 0;
    };
    // Only the rules with a score: a rule without one is passed over anyway.
    std::vector<TRule> m_rules;
};

int32_t ApplyScoreOverrides(std::string_view overrides, std::string_view label, std::string_view linkTitle,
                            std::string_view address, int32_t base);

// The score that the result's own line in the results text carries: the first line
// whose link title and address equal the result's, ignoring case; defaultScore when
// no such line carries a score. A line whose title and address merely occur inside
// the result's belongs to another result and is never taken.
int32_t BaseResultScore(std::string_view results, std::string_view label, std::string_view linkTitle,
                        std::string_view address, int32_t defaultScore);

// The rule text a check or uncheck writes for a result: keyed on the label when one
// is given, else the address, else the link title, then "|||score=" and the signed
// amount ("+200", "-150"). Empty for an amount of 0.
std::string ToggleRuleText(std::string_view label, std::string_view linkTitle, std::string_view address,
                           int64_t amount);

// The override text with the result's own rules (those of the shape ToggleRuleText
// writes for this result) removed, or replaced by newLine when it is not empty; a
// new rule that replaced nothing goes first. Comment lines stay, blank lines go,
// lines are joined with CR LF. Rules that also name another field, and rules for
// other results that merely share a title, are left alone.
std::string ReplaceScoreOverride(std::string_view overrides, std::string_view label, std::string_view linkTitle,
                                 std::string_view address, std::string_view newLine);

// What a check (+1) or uncheck (-1) leaves behind.
struct TToggleOutcome {
    std::string overrides;   // the new override text (unchanged when !rewritten)
    bool rewritten = false;  // the override text was rewritten
    int32_t score = 0;       // the result's new adjusted score
};

// The output stage's input: comment lines kept, every content line without its
// score fields plus "|||score=" and its adjusted score, dropped below minimum.
std::string FilterResultsForOutput(std::string_view results, std::string_view overrides, int32_t minimum);

// One row of the result grid, in the order rows are added: a group row, then its
// result rows.
struct TResultGridRow {
    bool group = false;
    int number = 0;         // "#": counts groups and results together, from 1
    std::string labelText;  // "Label": the group's label, or the result's link title
    std::string url;
    std::string excerpthtml;
    std::string other;      // a group's "search=" + search terms; a result's other fields
    int32_t score = 0;
    bool enabled = false;   // score reaches the threshold
};

// One row of the parsed-input grid.
struct TParsedInputRow {
    std::string label;
    std::string search;
    std::string other;
};

struct TParsedInputRows {
    std::vector<TParsedInputRow> rows;
    // At least one row, and every row has both a label and search terms.
    bool complete = false;
};

TParsedInputRows ParsedInputRows(std::string_view parsedInput);

// The results text read once, with the scores the current override text gives.
// The main window keeps one: a threshold change, a check or uncheck and the output
// filter then need no new reading of the results.
class TResultReview
{
public:
    TResultReview() = default;
    TResultReview(const TResultReview&) = delete;
    TResultReview& operator=(const TResultReview&) = delete;

    void SetResults(std::string results);
    const std::string& Results() const { return m_results; }
    // A changed text is read again at its next use.
    void SetOverrides(std::string overrides);
    const std::string& Overrides() const { return m_overrides; }

    std::vector<TResultGridRow> GridRows(int32_t threshold) const;
    // The same rows with only their kind, score and box filled: all a threshold
    // change needs.
    std::vector<TResultGridRow> GridScores(int32_t threshold) const;
    int32_t BaseScore(std::string_view linkTitle, std::string_view address, int32_t defaultScore) const;
    int32_t Adjusted(std::string_view linkTitle, std::string_view address, int32_t base) const;
    TToggleOutcome Toggle(std::string_view label, std::string_view linkTitle, std::string_view address,
                          int direction, int32_t threshold);
    std::string FilterForOutput(int32_t minimum) const;

private:
    struct TEntry {
        std::size_t offset = 0;  // the trimmed line inside m_results
        std::size_t length = 0;
        bool comment = false;
        ResultFields fields;
        TLoweredText lowerTitle;
        TLoweredText lowerUrl;
        int32_t base = 0;
    };
    const std::vector<int32_t>& AdjustedScores() const;
    std::vector<TResultGridRow> Rows(int32_t threshold, bool withTexts) const;
    const TScoreRules& Rules() const;

    std::string m_results;
    std::vector<TEntry> m_entries;
    std::string m_overrides;
    mutable bool m_rulesRead = false;
    mutable TScoreRules m_rules;
    mutable bool m_adjustedRead = false;
    mutable std::vector<int32_t> m_adjusted; // per entry
};

// ToggleResultScore on texts: the mirror of the result's adjusted score about the
// threshold, written as a rule that goes first in the override text.
TToggleOutcome ToggleResultScore(std::string_view overrides, std::string_view results, int32_t threshold,
                                 std::string_view label, std::string_view linkTitle, std::string_view address,
                                 int direction);
