/*
 * KvLinePieceReader reads through a 64 KiB buffer that is refilled only once drained, and Next
 * cuts pieces from it. StartsLine lags one piece behind, because it depends on whether the
 * previous piece ended with a line feed.
 */
#include "KvLinePieces.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::size_t kReadBlockBytes = 64 * 1024;
}

KvLinePieceReader::KvLinePieceReader(std::FILE* file, long long maxBytes)
    : m_file(file), m_bytesLeft(maxBytes), m_buffer(kReadBlockBytes)
{
}

bool KvLinePieceReader::Refill()
{
    if (m_begin < m_end)
        return true;
    m_begin = 0;
    std::size_t wanted = m_buffer.size();
    // A negative budget means no limit. A budget of 0 makes the read end at once.
    if (m_bytesLeft >= 0)
        wanted = static_cast<std::size_t>(std::min<long long>(m_bytesLeft, static_cast<long long>(wanted)));
    m_end = m_file == nullptr || wanted == 0 ? 0 : std::fread(m_buffer.data(), 1, wanted, m_file);
    if (m_bytesLeft >= 0)
        m_bytesLeft -= static_cast<long long>(m_end);
    return m_end > 0;
}

bool KvLinePieceReader::Next(std::string& piece)
{
    piece.clear();
    bool endedLine = false;
    while (piece.size() < MaxPieceBytes && Refill()) {
        // A line of 5000 bytes plus its line feed arrives as pieces of 2022, 2022 and 957 bytes.
        const std::size_t wanted = std::min(MaxPieceBytes - piece.size(), m_end - m_begin);
        const char* start = m_buffer.data() + m_begin;
        const void* lineFeed = std::memchr(start, '\n', wanted);
        const std::size_t take =
            lineFeed != nullptr ? static_cast<const char*>(lineFeed) - start + 1 : wanted;
        piece.append(start, take);
        m_begin += take;
        if (lineFeed != nullptr) {
            endedLine = true;
            break;
        }
    }
    if (piece.empty())
        return false;
    m_startsLine = m_previousEndedLine;
    m_previousEndedLine = endedLine;
    return true;
}

void CutTrailingBytesUpTo(std::string& text, unsigned char maxByte)
{
    std::size_t length = text.size();
    // With maxByte ' ' this cuts trailing spaces, CR and LF.
    while (length > 0 && static_cast<unsigned char>(text[length - 1]) <= maxByte)
        --length;
    text.resize(length);
}

bool IsBareLineEndTail(const std::string& cutPiece, bool startsLine)
{
    // A line of exactly 2022 bytes leaves a next piece of just "\n". Once cut, that piece is empty
    // and does not start a line.
    return !startsLine && cutPiece.empty();
}
