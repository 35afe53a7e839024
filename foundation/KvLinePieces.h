#pragma once

// Line reading shared by the configuration key file and the operations log: a file
// is read one line at a time, and a line longer than the piece size arrives as
// several pieces, so no single line can make the reader hold an unbounded text.

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

class KvLinePieceReader
{
public:
    static constexpr std::size_t MaxPieceBytes = 2022;

    // Reads from the file's current position; the file stays owned by the caller.
    // With maxBytes of 0 or more, no more than that many bytes are read: a file that
    // grows while it is read (or never ends) cannot keep the reader going.
    explicit KvLinePieceReader(std::FILE* file, long long maxBytes = -1);

    // The next piece: up to and including a line feed, or MaxPieceBytes bytes of a
    // longer line. The last piece of the file counts whether or not a line feed
    // closes it. False at the end of the file.
    bool Next(std::string& piece);

    // False for a piece that continues a line whose earlier bytes came as pieces
    // before it.
    bool StartsLine() const { return m_startsLine; }

private:
    bool Refill();

    std::FILE* m_file;
    long long m_bytesLeft;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_startsLine = true;
    bool m_previousEndedLine = true;
};

// Removes every trailing byte whose value is at most maxByte (compared unsigned).
void CutTrailingBytesUpTo(std::string& text, unsigned char maxByte);

// A continuation piece that holds nothing but the line end of a line that filled
// the pieces before it: it ends that line and is no line of its own.
bool IsBareLineEndTail(const std::string& cutPiece, bool startsLine);
