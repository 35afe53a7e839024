#pragma once

// The line reading that the update-info file and the version file share: a file is
// read in pieces of at most 1,023 bytes, each ending after a line feed, at that
// size or at the end of the file, and each piece is searched on its own for tag
// pairs "<Key>value</Key>". A piece ends at its first zero byte.

#include <functional>
#include <string>

constexpr int QzuTagPieceBytes = 1023;

// visit returns false to stop. False when the file cannot be opened.
bool ForEachTagPiece(const std::string& filePath, const std::function<bool(const char*)>& visit);
void ForEachTagPieceInText(const std::string& text, const std::function<bool(const char*)>& visit);

// The piece counts when it holds the opening tag and its first closing tag stands
// after the first opening tag; value is then the text between them, verbatim.
bool TaggedValueInPiece(const char* piece, const std::string& key, std::string& value);
