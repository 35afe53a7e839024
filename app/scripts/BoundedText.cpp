#include "BoundedText.h"

#include <algorithm>

namespace {

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

size_t CharacterStartAtOrAfter(const std::string& text, size_t at)
{
    size_t cut = at;
    while (cut < text.size() && IsContinuationByte(text[cut]) && cut - at < 3)
        ++cut;
    return cut < text.size() && IsContinuationByte(text[cut]) ? at : cut;
}

} // namespace

TBoundedText::TBoundedText(size_t headSize, size_t tailSize) : m_headSize(headSize), m_tailSize(tailSize) {}

void TBoundedText::Append(const std::string& text)
{
    size_t used = 0;
    if (!m_headFull) {
        used = std::min(text.size(), m_headSize - m_head.size());
        if (used < text.size()) {
            used = CutHead(text, used);
            m_headFull = true;
        }
        m_head.append(text, 0, used);
    }
    if (used == text.size())
        return;
    m_tail.append(text, used, std::string::npos);
    // Trimmed only when twice the bound is reached, so appending stays linear.
    if (m_tail.size() > 2 * m_tailSize) {
        const size_t drop = CharacterStartAtOrAfter(m_tail, m_tail.size() - m_tailSize);
        m_tail.erase(0, drop);
        m_trimmed += drop;
    }
}

size_t TBoundedText::CutHead(const std::string& text, size_t at)
{
    // The character cut at the bound may have begun in an earlier Append, so the walk
    // back over continuation bytes reaches into the head (at most three bytes; a
    // longer run is no UTF-8 and is cut as bytes).
    const auto byteAt = [&](size_t position) {
        return position < m_head.size() ? m_head[position] : text[position - m_head.size()];
    };
    const size_t bound = m_head.size() + at;
    size_t cut = bound;
    while (cut > 0 && bound - cut < 3 && IsContinuationByte(byteAt(cut)))
        --cut;
    if (IsContinuationByte(byteAt(cut)))
        cut = bound;
    if (cut >= m_head.size())
        return cut - m_head.size();
    m_tail.assign(m_head, cut, std::string::npos);
    m_head.resize(cut);
    return 0;
}

void TBoundedText::Clear()
{
    m_head.clear();
    m_tail.clear();
    m_trimmed = 0;
    m_headFull = false;
}

size_t TBoundedText::LeftOutBytes() const
{
    if (m_tail.size() <= m_tailSize)
        return m_trimmed;
    return m_trimmed + CharacterStartAtOrAfter(m_tail, m_tail.size() - m_tailSize);
}

std::string TBoundedText::Text() const
{
    const size_t leftOut = LeftOutBytes();
    if (leftOut == 0)
        return m_head + m_tail;
    const size_t tailStart = leftOut - m_trimmed;
    return m_head + "\r\n[... " + std::to_string(leftOut) + " bytes of output left out ...]\r\n" +
           m_tail.substr(tailStart);
}

std::string BoundedHeadAndTail(const std::string& text, size_t headSize, size_t tailSize)
{
    if (text.size() <= headSize + tailSize)
        return text;
    TBoundedText bounded(headSize, tailSize);
    bounded.Append(text);
    return bounded.Text();
}
