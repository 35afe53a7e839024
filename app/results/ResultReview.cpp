/*
 * Computes result scores from the results text and the override rules, and writes the rules a
 * check or uncheck needs. TResultReview reads the results text once into entries that point into
 * its own copy. It builds TScoreRules and the per-entry adjusted scores lazily on first use, and
 * SetResults and SetOverrides drop whatever their text feeds. Grid rows, the output filter and
 * Toggle all read these cached scores; Toggle rewrites the override text and feeds it back through
 * SetOverrides, so the next look-up reads the rules again.
 */
#include "ResultReview.h"

#include <algorithm>
#include <limits>

#include <QString>

#include "Kvutils_commandparse.h"

namespace {

constexpr std::string_view kLineBreak = "\r\n";

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    return LowerText(a) == LowerText(b);
}

int32_t ScoreOf(std::string_view scoreText)
{
    return StrToIntDefault(std::string(scoreText), 0);
}

// The field a check or uncheck keys its rule on, and the value it names.
struct TRuleKey {
    std::string_view name;
    std::string_view value;
};

TRuleKey ToggleRuleKey(std::string_view label, std::string_view linkTitle, std::string_view address)
{
    // Label outranks the address, which outranks the link title; with all three empty the key has
    // no name, and no rule then counts as the result's own.
    if (!label.empty())
        return {"label", label};
    if (!address.empty())
        return {"url", address};
    if (!linkTitle.empty())
        return {"linktitle", linkTitle};
    return {};
}

// A rule of the shape the toggle writes for this result: its key field equals the
// key's value (ignoring case) and it names no other result field.
bool IsOwnToggleRule(const ResultFields& rule, const TRuleKey& key)
{
    if (key.name.empty())
        return false;
    // Any key name other than label or url selects the link title. Only label, url and linktitle
    // are checked for being empty, so search, score or other fields do not stop a rule counting as
    // own: "url=X|||score=+20" is own for address "x" when the label is empty.
    const std::string* keyed = key.name == "label" ? &rule.label : key.name == "url" ? &rule.url : &rule.linktitle;
    for (const std::string* field : {&rule.label, &rule.url, &rule.linktitle})
        if (field != keyed && !field->empty())
            return false;
    return EqualIgnoringCase(*keyed, key.value);
}

void AppendLine(std::string& text, std::string_view line)
{
    if (!text.empty())
        text += kLineBreak;
    text += line;
}

// A content line rebuilt from all its fields but "score", in their order.
std::string WithoutScoreFields(std::string_view line)
{
    // Names and values come back trimmed and rejoined with a bare "|||", so " url = u ||| score=5
    // " becomes "url=u"; every score field goes, not just the first.
    std::string rebuilt;
    std::string_view name, value;
    while (TakeResultField(line, name, value)) {
        if (name == "score")
            continue;
        if (!rebuilt.empty())
            rebuilt += "|||";
        rebuilt.append(name).append("=").append(value);
    }
    return rebuilt;
}

} // namespace

int32_t ClampScore(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

namespace {

bool MatchLowered(std::string_view lowerLine, std::string_view lowerResult, bool exact)
{
    // Two empty values count as equal. Not exact, a rule value "wiki" matches a result value
    // "en.wikipedia" by the inside search; exact, it does not.
    if (lowerLine == lowerResult)
        return true;
    if (exact || lowerLine.empty())
        return false;
    return lowerResult.find(lowerLine) != std::string_view::npos;
}

// Whether a text that holds the pairs textPairs can hold a part that holds partPairs.
bool MayHold(uint64_t textPairs, uint64_t partPairs)
{
    // Every pair of adjacent bytes in a substring is also a pair of the whole text, so false
    // proves the part cannot occur; true may come from hash collisions and still needs the search.
    // A one-byte value has no pairs and always passes.
    return (partPairs & ~textPairs) == 0;
}

bool MatchLoweredText(const TLoweredText& line, const TLoweredText& result)
{
    // Most rules name one field only: the other is empty, and matches only an empty one.
    if (line.text.empty())
        return result.text.empty();
    return MayHold(result.pairs, line.pairs) && MatchLowered(line.text, result.text, false);
}

} // namespace

TLoweredText LoweredText(std::string_view text)
{
    TLoweredText lowered{LowerText(text), 0};
    const std::string& bytes = lowered.text;
    // Starts at the second byte, so a text of zero or one byte keeps pairs at 0. The top six bits
    // of the 32-bit mix choose one of the 64 bits.
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        const uint32_t pair = static_cast<unsigned char>(bytes[i - 1]) * 0x9E3779B1u ^
                              static_cast<unsigned char>(bytes[i]) * 0x85EBCA6Bu;
        lowered.pairs |= uint64_t{1} << (pair >> 26);
    }
    return lowered;
}

bool MatchField(std::string_view lineValue, std::string_view resultValue, bool exact)
{
    return MatchLowered(LowerText(lineValue), LowerText(resultValue), exact);
}

namespace {

// MatchScoreLines with the field comparison chosen: inside (how rules match) or
// exact (how a result finds its own line).
int32_t MatchLines(std::string_view lines, std::string_view linkTitle, std::string_view address, int32_t base,
                   bool add, bool both, bool exact)
{
    const std::string title = LowerText(linkTitle);
    const std::string url = LowerText(address);
    TResultLineWalk walk(lines);
    std::string_view line;
    while (walk.NextContent(line)) {
        const ResultFields rule = ParseResultLine(line);
        // A line without a score is skipped even when it would match, so a later scored line can
        // still decide.
        if (rule.score.empty())
            continue;
        const bool titleMatches = MatchLowered(LowerText(rule.linktitle), title, exact);
        const bool urlMatches = MatchLowered(LowerText(rule.url), url, exact);
        // With both, an empty result title matches only a rule with an empty linktitle, through
        // the equal-texts case; without both, an empty result title or address never matches
        // anything.
        const bool matches = both ? titleMatches && urlMatches
                                  : (!title.empty() && titleMatches) || (!url.empty() && urlMatches);
        if (!matches)
            continue;
        const int64_t score = ScoreOf(rule.score);
        return ClampScore(add ? score + base : score);
    }
    return base;
}

} // namespace

int32_t MatchScoreLines(std::string_view lines, std::string_view /*label*/, std::string_view linkTitle,
                        std::string_view address, int32_t base, bool add, bool both)
{
    return MatchLines(lines, linkTitle, address, base, add, both, false);
}

TScoreRules::TScoreRules(std::string_view overrides)
{
    TResultLineWalk walk(overrides);
    std::string_view line;
    while (walk.NextContent(line)) {
        const ResultFields rule = ParseResultLine(line);
        if (!rule.score.empty())
            m_rules.push_back({LoweredText(rule.linktitle), LoweredText(rule.url), ScoreOf(rule.score)});
    }
}

int32_t TScoreRules::Apply(std::string_view linkTitle, std::string_view address, int32_t base) const
{
    return ApplyLowered(LoweredText(linkTitle), LoweredText(address), base);
}

int32_t TScoreRules::ApplyLowered(const TLoweredText& title, const TLoweredText& address, int32_t base) const
{
    for (const TRule& rule : m_rules) {
        // A rule's empty linktitle never matches a non-empty title, so a rule naming only url acts
        // through the address alone. Example: a rule url "wiki" with +50 on a result with address
        // "en.wikipedia" and base 100 gives 150.
        const bool matches = (!title.text.empty() && MatchLoweredText(rule.linktitle, title))
                             || (!address.text.empty() && MatchLoweredText(rule.url, address));
        if (matches)
            return ClampScore(int64_t{base} + rule.amount);
    }
    return base;
}

int32_t ApplyScoreOverrides(std::string_view overrides, std::string_view /*label*/, std::string_view linkTitle,
                            std::string_view address, int32_t base)
{
    return TScoreRules(overrides).Apply(linkTitle, address, base);
}

int32_t BaseResultScore(std::string_view results, std::string_view /*label*/, std::string_view linkTitle,
                        std::string_view address, int32_t defaultScore)
{
    return MatchLines(results, linkTitle, address, defaultScore, false, true, true);
}

std::string ToggleRuleText(std::string_view label, std::string_view linkTitle, std::string_view address,
                           int64_t amount)
{
    if (amount == 0)
        return {};
    const TRuleKey key = ToggleRuleKey(label, linkTitle, address);
    std::string rule;
    if (!key.name.empty())
        rule.append(key.name).append("=").append(key.value);
    // A rule amount is read back as a 32-bit number: a wider one would read as 0.
    const int32_t written = ClampScore(amount);
    // Example: amount -150 keyed on the address gives "url=x|||score=-150"; amount 3000000000 is
    // written as "+2147483647". A negative number brings its own minus sign from to_string.
    rule += "|||score=";
    if (written > 0)
        rule += "+";
    rule += std::to_string(written);
    return rule;
}

std::string ReplaceScoreOverride(std::string_view overrides, std::string_view label, std::string_view linkTitle,
                                 std::string_view address, std::string_view newLine)
{
    const TRuleKey key = ToggleRuleKey(label, linkTitle, address);
    std::string output;
    bool replacedAny = false;
    TResultLineWalk walk(overrides);
    std::string_view line;
    // Next, not NextContent, so comment lines reach the loop and are kept; blank lines never reach
    // it, and every kept line comes back trimmed.
    while (walk.Next(line)) {
        if (IsCommentLine(line) || !IsOwnToggleRule(ParseResultLine(line), key)) {
            AppendLine(output, line);
            continue;
        }
        replacedAny = true;
        // Each own rule met gives way to newLine at its own place; with an empty newLine it is
        // simply dropped.
        if (!newLine.empty())
            AppendLine(output, newLine);
    }
    // Example: overrides "a" and "b" with no own rule and newLine "n" give "n", "a", "b" joined by
    // CR LF.
    if (!replacedAny && !newLine.empty()) {
        std::string rest = std::move(output);
        output = newLine;
        if (!rest.empty())
            AppendLine(output, rest);
    }
    return output;
}

std::string FilterResultsForOutput(std::string_view results, std::string_view overrides, int32_t minimum)
{
    TResultReview review;
    review.SetResults(std::string(results));
    review.SetOverrides(std::string(overrides));
    return review.FilterForOutput(minimum);
}

TParsedInputRows ParsedInputRows(std::string_view parsedInput)
{
    TParsedInputRows parsed;
    int incomplete = 0;
    TResultLineWalk walk(parsedInput);
    std::string_view line;
    while (walk.NextContent(line)) {
        ResultFields fields = ParseResultLine(line);
        // A row missing its label or search is still listed; it only makes the whole set
        // incomplete, and empty input is never complete.
        if (fields.label.empty() || fields.search.empty())
            ++incomplete;
        parsed.rows.push_back({std::move(fields.label), std::move(fields.search), std::move(fields.other)});
    }
    parsed.complete = !parsed.rows.empty() && incomplete == 0;
    return parsed;
}

// ---- TResultReview ----

void TResultReview::SetResults(std::string results)
{
    m_results = std::move(results);
    m_entries.clear();
    // The rules depend on the overrides alone, so only the adjusted scores are dropped here.
    m_adjustedRead = false;
    TResultLineWalk walk(m_results);
    std::string_view line;
    while (walk.Next(line)) {
        TEntry entry;
        // The walk's views point into m_results itself, so this offset stays valid until the next
        // SetResults replaces both the text and the entries.
        entry.offset = static_cast<std::size_t>(line.data() - m_results.data());
        entry.length = line.size();
        // Comment lines become entries too, left unparsed, so FilterForOutput can put them back
        // where they stood; their adjusted slot stays 0.
        entry.comment = IsCommentLine(line);
        if (!entry.comment) {
            entry.fields = ParseResultLine(line);
            entry.lowerTitle = LoweredText(entry.fields.linktitle);
            entry.lowerUrl = LoweredText(entry.fields.url);
            entry.base = ResultScore(entry.fields);
        }
        m_entries.push_back(std::move(entry));
    }
}

void TResultReview::SetOverrides(std::string overrides)
{
    // The same text with its rules already read keeps both caches; any other call drops them.
    if (overrides == m_overrides && m_rulesRead)
        return;
    m_overrides = std::move(overrides);
    m_rulesRead = false;
    m_adjustedRead = false;
}

const TScoreRules& TResultReview::Rules() const
{
    if (!m_rulesRead) {
        m_rules = TScoreRules(m_overrides);
        m_rulesRead = true;
    }
    return m_rules;
}

const std::vector<int32_t>& TResultReview::AdjustedScores() const
{
    if (!m_adjustedRead) {
        const TScoreRules& rules = Rules();
        // One slot per entry, comments included, so index i means the same line here as in
        // m_entries.
        m_adjusted.assign(m_entries.size(), 0);
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            const TEntry& entry = m_entries[i];
            if (!entry.comment)
                m_adjusted[i] = rules.ApplyLowered(entry.lowerTitle, entry.lowerUrl, entry.base);
        }
        m_adjustedRead = true;
    }
    return m_adjusted;
}

std::vector<TResultGridRow> TResultReview::GridRows(int32_t threshold) const
{
    return Rows(threshold, true);
}

std::vector<TResultGridRow> TResultReview::GridScores(int32_t threshold) const
{
    return Rows(threshold, false);
}

std::vector<TResultGridRow> TResultReview::Rows(int32_t threshold, bool withTexts) const
{
    const std::vector<int32_t>& adjusted = AdjustedScores();
    // Rules select by link title and address; a group has neither.
    const int32_t groupScore = Rules().Apply({}, {}, 100);
    std::vector<TResultGridRow> rows;
    rows.reserve(m_entries.size() + m_entries.size() / 4);
    int number = 1;
    bool haveGroup = false;
    std::string_view lastLabel;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const TEntry& entry = m_entries[i];
        if (entry.comment)
            continue;
        const ResultFields& fields = entry.fields;
        // A group starts whenever the label differs from the previous result's, so labels A, A, B,
        // A give three groups, numbered group 1, results 2 and 3, group 4, result 5, group 6,
        // result 7.
        if (!haveGroup || fields.label != lastLabel) {
            haveGroup = true;
            lastLabel = fields.label;
            TResultGridRow group;
            group.group = true;
            group.number = number++;
            if (withTexts) {
                group.labelText = fields.label;
                group.other = "search=" + fields.search;
            }
            // Since empty texts can match no rule, every group row scores 100.
            group.score = groupScore;
            group.enabled = group.score >= threshold;
            rows.push_back(std::move(group));
        }
        TResultGridRow result;
        result.number = number++;
        if (withTexts) {
            result.labelText = fields.linktitle;
            result.url = fields.url;
            result.excerpthtml = fields.excerpthtml;
            result.other = fields.other;
        }
        result.score = adjusted[i];
        result.enabled = result.score >= threshold;
        rows.push_back(std::move(result));
    }
    return rows;
}

int32_t TResultReview::BaseScore(std::string_view linkTitle, std::string_view address, int32_t defaultScore) const
{
    const std::string title = LowerText(linkTitle);
    const std::string url = LowerText(address);
    for (const TEntry& entry : m_entries) {
        if (entry.comment || entry.fields.score.empty())
            continue;
        // Only case-free equality of both title and address finds the result's own line, and a
        // line without a score is passed over, so an unscored own line yields defaultScore.
        if (entry.lowerTitle.text == title && entry.lowerUrl.text == url)
            return entry.base;
    }
    return defaultScore;
}

int32_t TResultReview::Adjusted(std::string_view linkTitle, std::string_view address, int32_t base) const
{
    return Rules().Apply(linkTitle, address, base);
}

TToggleOutcome TResultReview::Toggle(std::string_view label, std::string_view linkTitle, std::string_view address,
                                     int direction, int32_t threshold)
{
    TToggleOutcome outcome;
    outcome.overrides = m_overrides;
    const int32_t base = BaseScore(linkTitle, address, 100);
    const int32_t current = Adjusted(linkTitle, address, base);
    // Taken in 64 bits, since the difference of two 32-bit scores can overflow 32 bits. A result
    // exactly at the threshold counts as 1 above it, so distance is never 0 and equality counts as
    // checked.
    const int64_t distance = current == threshold ? 1 : int64_t{current} - threshold;
    const bool checking = direction > 0;
    outcome.score = current;
    // Already on the side asked for: nothing changes and rewritten stays false.
    if (checking ? distance >= 0 : distance < 0)
        return outcome;

    // The result's own rules go first; they may be all that moved it across.
    SetOverrides(ReplaceScoreOverride(m_overrides, label, linkTitle, address, {}));
    outcome.overrides = m_overrides;
    outcome.rewritten = true;
    outcome.score = Adjusted(linkTitle, address, base);
    if (checking ? outcome.score >= threshold : outcome.score < threshold)
        return outcome;

    // Both branches equal current - 2 * distance, the mirror of current about the threshold.
    // Checking with threshold 100, current 40 and base 40: distance -60, mirrored 160, rule amount
    // +120. Unchecking at current 100 uses distance 1 and gives 98.
    const int64_t mirrored = checking ? int64_t{current} + 2 * (-distance) : int64_t{current} - 2 * distance;
    const std::string rule = ToggleRuleText(label, linkTitle, address, mirrored - base);
    // The own rules were removed above, so this call replaces nothing and the new rule is placed
    // first in the text.
    SetOverrides(ReplaceScoreOverride(m_overrides, label, linkTitle, address, rule));
    outcome.overrides = m_overrides;
    outcome.score = Adjusted(linkTitle, address, base);
    return outcome;
}

std::string TResultReview::FilterForOutput(int32_t minimum) const
{
    const std::vector<int32_t>& adjusted = AdjustedScores();
    std::string output;
    output.reserve(m_results.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const TEntry& entry = m_entries[i];
        const std::string_view line(m_results.data() + entry.offset, entry.length);
        if (entry.comment) {
            AppendLine(output, line);
            continue;
        }
        if (adjusted[i] < minimum)
            continue;
        // Example: "label=a|||score=80|||url=u" with an adjusted score of 110 becomes
        // "label=a|||url=u|||score=110".
        AppendLine(output, WithoutScoreFields(line) + "|||score=" + std::to_string(adjusted[i]));
    }
    return output;
}

TToggleOutcome ToggleResultScore(std::string_view overrides, std::string_view results, int32_t threshold,
                                 std::string_view label, std::string_view linkTitle, std::string_view address,
                                 int direction)
{
    TResultReview review;
    review.SetResults(std::string(results));
    review.SetOverrides(std::string(overrides));
    return review.Toggle(label, linkTitle, address, direction, threshold);
}
