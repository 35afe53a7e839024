/*
 * Splits a text into trimmed lines in one forward pass. The constructor fixes the trimmed end of
 * the text. Each Next call scans from the current position to the next line feed outside double
 * quotes, trims that span, and moves past the whitespace that follows. It also records whether a
 * quote was left open.
 */
#include "KvToolTextLines.h"

namespace {

bool IsLibraryWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::size_t SkipWhitespace(const std::string& text, std::size_t position, std::size_t end)
{
    while (position < end && IsLibraryWhitespace(text[position]))
        ++position;
    return position;
}

std::size_t TrimmedEnd(const std::string& text, std::size_t begin, std::size_t end)
{
    while (end > begin && IsLibraryWhitespace(text[end - 1]))
        --end;
    return end;
}

} // namespace

KvToolTextLines::KvToolTextLines(const std::string& text)
    : m_text(text), m_end(TrimmedEnd(text, 0, text.size())), m_hasRest(!text.empty())
{
}

// The rest of the text always ends at the text's trimmed end: trimming each rest
// again, as PopFirstField does, never moves it.
bool KvToolTextLines::Next(std::string& line)
{
    if (!m_hasRest) {
        line.clear();
        return false;
    }
    bool quoted = false;
    std::size_t stop = m_position;
    for (; stop < m_end; ++stop) {
        const char c = m_text[stop];
        if (c == '"')
            quoted = !quoted;
        else if (c == '\n' && !quoted)
            break;
    }
    m_leftQuoteOpen = quoted;
    const std::size_t begin = SkipWhitespace(m_text, m_position, stop);
    line.assign(m_text, begin, TrimmedEnd(m_text, begin, stop) - begin);
    // Skipping whitespace after the line feed here lets blank lines vanish and keeps m_hasRest
    // false once only whitespace remains; e.g. "a\n\n b" yields "a", then "b".
    m_position = stop < m_end ? SkipWhitespace(m_text, stop + 1, m_end) : m_end;
    m_hasRest = m_position < m_end;
    return true;
}
