#include "DisplayPieces.h"

#include <algorithm>

namespace {

constexpr char16_t ParagraphSeparator = 0x2029;

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Where the piece that begins at start ends; the line goes on at start +
// LongLineChars. The search for a blank looks back half a piece at most, so every
// character is looked at no more than twice in all.
qsizetype PieceEnd(const QString& text, qsizetype start)
{
    const qsizetype full = start + LongLineChars;
    for (qsizetype end = full; end > start + LongLineChars / 2; --end) {
        if (IsBlank(text.at(end - 1)))
            return end;
    }
    qsizetype end = full;
    // A character of two halves, or one with its combining marks, stays whole.
    while (end > start + 1 && (text.at(end).isLowSurrogate() || text.at(end).isMark()))
        --end;
    return end;
}

} // namespace

bool IsParagraphEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == ParagraphSeparator;
}

TLineLength LineLengthOf(QStringView line)
{
    if (line.size() <= LongLineChars)
        return TLineLength::Short;
    qsizetype run = 0;
    for (const QChar c : line) {
        run = IsBlank(c) || IsParagraphEnd(c) ? 0 : run + 1;
        if (run > LongLineChars)
            return TLineLength::Unbroken;
    }
    return TLineLength::Long;
}

TDisplayPieces DisplayPieces(const QString& text)
{
    TDisplayPieces shown;
    qsizetype copied = 0;     // characters of text already in shown.text
    qsizetype pieceStart = 0; // where the current piece begins
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (IsParagraphEnd(text.at(at))) {
            pieceStart = at + 1;
            continue;
        }
        if (at - pieceStart < LongLineChars)
            continue;
        // The piece is full and its line goes on: end it.
        if (shown.text.isEmpty())
            shown.text.reserve(text.size() + text.size() / (LongLineChars / 2) + 1);
        const qsizetype end = PieceEnd(text, pieceStart);
        shown.text += QStringView(text).sliced(copied, end - copied);
        shown.breaks.push_back(shown.text.size());
        shown.text += QLatin1Char('\n');
        copied = pieceStart = end;
    }
    if (shown.breaks.empty()) {
        shown.text = text;
        return shown;
    }
    shown.text += QStringView(text).sliced(copied);
    return shown;
}

void TDisplayBreaks::Add(const std::vector<qsizetype>& breaks, qsizetype at)
{
    for (const qsizetype position : breaks)
        m_positions.push_back(at + position);
}

void TDisplayBreaks::Edited(qsizetype position, qsizetype removed, qsizetype added)
{
    const auto first = std::lower_bound(m_positions.begin(), m_positions.end(), position);
    const auto behind = std::lower_bound(first, m_positions.end(), position + removed);
    const auto kept = m_positions.erase(first, behind);
    for (auto it = kept; it != m_positions.end(); ++it)
        *it += added - removed;
}

qsizetype TDisplayBreaks::Before(qsizetype position) const
{
    return std::lower_bound(m_positions.begin(), m_positions.end(), position) - m_positions.begin();
}

bool TDisplayBreaks::IsBreak(qsizetype position) const
{
    return std::binary_search(m_positions.begin(), m_positions.end(), position);
}

QString TDisplayBreaks::SourceText(QStringView raw, qsizetype start) const
{
    QString source;
    source.reserve(raw.size());
    auto nextBreak = std::lower_bound(m_positions.begin(), m_positions.end(), start);
    qsizetype copied = 0;
    for (qsizetype at = raw.indexOf(QChar(ParagraphSeparator)); at >= 0;
         at = raw.indexOf(QChar(ParagraphSeparator), at + 1)) {
        source += raw.sliced(copied, at - copied);
        copied = at + 1;
        while (nextBreak != m_positions.end() && *nextBreak < start + at)
            ++nextBreak;
        if (nextBreak != m_positions.end() && *nextBreak == start + at)
            continue;
        source += QLatin1Char('\n');
    }
    source += raw.sliced(copied);
    return source;
}
