#include "KvLinePieces.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::size_t kReadBlockBytes = 64 * 1024;
}

KvLinePieceReader::KvLinePieceReader(std::FILE* file)
    : m_file(file), m_buffer(kReadBlockBytes)
{
}

bool KvLinePieceReader::Refill()
{
    if (m_begin < m_end)
        return true;
    m_begin = 0;
    m_end = m_file == nullptr ? 0 : std::fread(m_buffer.data(), 1, m_buffer.size(), m_file);
    return m_end > 0;
}

bool KvLinePieceReader::Next(std::string& piece)
{
    piece.clear();
    bool endedLine = false;
    while (piece.size() < MaxPieceBytes && Refill()) {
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
    while (length > 0 && static_cast<unsigned char>(text[length - 1]) <= maxByte)
        --length;
    text.resize(length);
}

bool IsBareLineEndTail(const std::string& cutPiece, bool startsLine)
{
    return !startsLine && cutPiece.empty();
}
