/*
 * Keeps a bounded copy of a growing text: the first bytes up to the head size, then the last bytes
 * up to the tail size, with a note of how many bytes between them were left out. No cut falls
 * inside a UTF-8 character. BoundedHeadAndTail applies the same bounds to one whole text.
 */
#include "BoundedText.h"

#include <algorithm>

namespace {

bool IsContinuationByte(char c)
{
    // UTF-8 continuation bytes have the form 10xxxxxx.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The cut at or below at that does not fall inside a UTF-8 character of text (at
// most three bytes back; anything longer is not UTF-8 and is cut as bytes).
size_t CharacterStartAtOrBefore(const std::string& text, size_t at)
{
    size_t cut = at;
    while (cut > 0 && cut < text.size() && IsContinuationByte(text[cut]) && at - cut < 3)
        --cut;
    // Example: "ab" followed by a three-byte character, cut at 3: that byte is a continuation, so
    // the cut steps back to 2, the lead byte, and the head takes only "ab".
    return cut < text.size() && IsContinuationByte(text[cut]) ? at : cut;
}

// Moves forward past at most three continuation bytes to the next character start; it falls back
// to at when no start comes within that reach.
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
            // A character that would be split at the head's end goes whole into the tail, and the
            // head takes nothing more after that.
            used = CharacterStartAtOrBefore(text, used);
            m_headFull = true;
        }
        m_head.append(text, 0, used);
    }
    if (used == text.size())
        return;
    m_tail.append(text, used, std::string::npos);
    // Trimmed only when twice the bound is reached, so appending stays linear.
    if (m_tail.size() > 2 * m_tailSize) {
        // Example: with a tail bound of 10, a tail of 21 bytes drops 11, or a little more to reach
        // a character start, keeping about the last 10.
        const size_t drop = CharacterStartAtOrAfter(m_tail, m_tail.size() - m_tailSize);
        m_tail.erase(0, drop);
        m_trimmed += drop;
    }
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
    // Bytes beyond the bound that are still held, because trimming waits for twice the bound,
    // count as left out too.
    return m_trimmed + CharacterStartAtOrAfter(m_tail, m_tail.size() - m_tailSize);
}

std::string TBoundedText::Text() const
{
    const size_t leftOut = LeftOutBytes();
    if (leftOut == 0)
        return m_head + m_tail;
    // The part of the held tail that is counted as left out is skipped here.
    const size_t tailStart = leftOut - m_trimmed;
    return m_head + "\r\n[... " + std::to_string(leftOut) + " bytes of output left out ...]\r\n" +
           m_tail.substr(tailStart);
}

std::string BoundedHeadAndTail(const std::string& text, size_t headSize, size_t tailSize)
{
    // A text that fits in both bounds comes back whole, with no marker.
    if (text.size() <= headSize + tailSize)
        return text;
    TBoundedText bounded(headSize, tailSize);
    bounded.Append(text);
    return bounded.Text();
}
