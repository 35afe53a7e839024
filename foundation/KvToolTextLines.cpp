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
    : m_text(text), m_end(TrimmedEnd(text, 0, text.size()))
{
    m_position = SkipWhitespace(text, 0, m_end);
}

bool KvToolTextLines::Next(std::string& line)
{
    if (m_position >= m_end) {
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
    line.assign(m_text, m_position, TrimmedEnd(m_text, m_position, stop) - m_position);
    m_position = stop < m_end ? SkipWhitespace(m_text, stop + 1, m_end) : m_end;
    return true;
}
