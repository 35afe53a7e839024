#pragma once

// Small text helpers on which the rest of the library stands. Free functions on
// standard strings; no state, failures only through results.

#include <cstdint>
#include <string>
#include <string_view>

// Splits off the text before the first delimiter that is not inside a double-quoted
// run. Both parts are trimmed; the quotes stay. False only when text was empty.
bool PopFirstField(std::string& text, std::string& field, char delimiter);

// PopFirstField on a view of the text: rest moves on past the field, and nothing is
// copied, so a loop over a whole list walks it once (a loop of PopFirstField copies
// the rest of the list at every field). field and rest view the caller's text.
bool TakeFirstField(std::string_view& rest, std::string_view& field, char delimiter);

// Mirror image of PopFirstField: splits off the text after the last unquoted delimiter.
bool PopLastField(std::string& text, std::string& field, char delimiter);

// Removes leading and trailing blanks, tabs, CRs and LFs (only these four).
void TrimWhitespace(std::string& text);

// True for an existing file that is not a folder; a "\\" network path counts as present.
bool FileExistsPath(const char* path);

// True only when the path begins with two backslashes.
bool IsNetworkPath(const char* path);

// Lower-cases 'A'..'Z' and nothing else; bytes from 128 up pass through.
std::string LowerCaseAscii(std::string text);

// The value of one hexadecimal digit of either case, -1 for any other character.
int HexDigitValue(char c);

// atol reading clamped to 32 bits: out-of-range text gives 0, as for no digits.
int32_t SafeAtol(const char* text);

// Replaces every occurrence; inserted text is never searched again. An empty search
// text changes nothing and returns 0.
int ReplaceAll(std::string& text, const std::string& search, const std::string& replacement);

// Removes one trailing "\" or "/" from texts of two characters or more.
void StripTrailingSlash(std::string& path);

// Absolute value that saturates: the smallest 32-bit integer gives the largest.
int32_t AbsoluteValue(int32_t value);
