#include "QzuTaggedLines.h"

#include <cstdio>
#include <cstring>

#include "KvRegularFile.h"

bool ForEachTagPiece(const std::string& filePath, const std::function<bool(const char*)>& visit)
{
    // Only a regular file: the check reads this on its worker thread, where a FIFO
    // would hold the open and a link to a device would be read for ever.
    std::FILE* file = OpenRegularFile(filePath, "rb");
    if (file == nullptr)
        return false;
    char buffer[QzuTagPieceBytes + 1];
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
        if (!visit(buffer))
            break;
    }
    std::fclose(file);
    return true;
}

void ForEachTagPieceInText(const std::string& text, const std::function<bool(const char*)>& visit)
{
    std::string::size_type pos = 0;
    // Searched again only once the pieces have passed it: a long line is cut into
    // many pieces, and searching it to its end for every piece would go over the
    // line again and again.
    std::string::size_type lineFeed = text.find('\n');
    std::string piece;
    while (pos < text.size()) {
        if (lineFeed != std::string::npos && lineFeed < pos)
            lineFeed = text.find('\n', pos);
        std::string::size_type length = lineFeed == std::string::npos ? text.size() - pos : lineFeed - pos + 1;
        if (length > static_cast<std::string::size_type>(QzuTagPieceBytes))
            length = QzuTagPieceBytes;
        piece.assign(text, pos, length);
        pos += length;
        if (!visit(piece.c_str()))
            return;
    }
}

bool TaggedValueInPiece(const char* piece, const std::string& key, std::string& value)
{
    const std::string open = "<" + key + ">";
    const std::string close = "</" + key + ">";
    const char* openAt = std::strstr(piece, open.c_str());
    if (openAt == nullptr)
        return false;
    const char* closeAt = std::strstr(piece, close.c_str());
    if (closeAt == nullptr || closeAt <= openAt)
        return false;
    const char* valueAt = openAt + open.size();
    value.assign(valueAt, static_cast<std::string::size_type>(closeAt - valueAt));
    return true;
}
