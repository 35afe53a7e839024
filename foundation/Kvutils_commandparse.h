#pragma once

// Text, file and command-line helpers that the window code calls directly. Free
// functions on standard strings (UTF-8); none shows a message, failures come back
// through the results.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The window framework's trimming: every byte of code 32 or below goes at both ends
// (wider than TrimWhitespace). Bytes from 128 up are text, never trimmed.
std::string FrameworkTrimmed(const std::string& text);
std::string_view FrameworkTrimmedView(std::string_view text);

// Splits off the text before the first occurrence of separator (exact match). With
// trim, both parts lose every character of code 32 or below at both ends.
// False only when text was empty.
bool SplitFirstPart(std::string& text, std::string& part, const std::string& separator, bool trim);

// SplitFirstPart on a view of the text: rest moves on past the part, and nothing is
// copied. A loop over a whole text walks it once, where a loop of SplitFirstPart
// copies the rest of the text at every part. part and rest view the caller's text.
bool TakeFirstPart(std::string_view& rest, std::string_view& part, std::string_view separator, bool trim);

// Removes one trailing "/" or "\" and a single leading "\" (two are kept). A leading
// "/" makes the path absolute and stays; "/" alone therefore becomes empty.
std::string StripOuterSlashes(std::string text);

// Writes text with every line end (CR, LF or CR LF) as CR LF. Reports a failed open,
// write or close as false; a path holding a NUL byte is refused (false).
bool WriteTextFileLines(const std::string& text, const std::string& path);

// Reads a text file; every line is appended with CR LF, the last one too. Only a
// regular file is read, and no further than its size when it was opened; anything
// else (FIFO, device, folder) is unreadable: false.
bool ReadTextFileLines(std::string& out, const std::string& path);

// How a read of a file from outside went.
enum class KvReadOutcome {
    Read,
    Unreadable, // missing, no regular file, or not to be opened
    TooLarge,   // larger than the caller takes: nothing was read
};

// ReadTextFileLines of a file that comes from outside and may be of any size: one
// larger than maxBytes is refused unread. fileBytes is the file's size (-1 when it
// could not be opened), for the caller's message.
KvReadOutcome ReadTextFileLinesWithin(std::string& out, const std::string& path, long long maxBytes,
                                      long long& fileBytes);

// Replaces the characters a file name cannot hold; optionally blanks and dots too.
std::string MakeSafeFileName(std::string name, bool blanksToo, bool dotsToo);

// Deletes a file, or with toRecycleBin moves it to the user's trash. True when the
// file is gone or was never there.
bool ShellDeleteFile(const std::string& path, bool toRecycleBin);

// Decimal or hexadecimal ("$", "x", "0x") 32-bit integer; default on anything that is
// no number. A number beyond the 32-bit range gives the range's end in the direction
// of its sign (INT32_MAX for 99999999999, INT32_MIN for -99999999999).
int32_t StrToIntDefault(const std::string& text, int32_t defaultValue);

// At most the first 128000 bytes of a file, trailing control bytes cut; empty when
// unreadable. Only a regular file is readable.
std::string ReadSmallFile(const std::string& path);

// Writes the bytes unchanged; true when every byte reached the file. A path holding
// a NUL byte is refused (false).
bool WriteStringToFile(const std::string& text, const std::string& path);

// Opens a file, folder or address with the desktop's default program (xdg-open,
// started from an argument list, never through a shell).
void ShellOpen(const std::string& target);

// Writes text (CR LF lines) to folder + name and returns the path written to.
// Empty when the temporary folder is unknown or the file could not be written.
std::string WriteTempTextFile(std::string folder, const std::string& name,
                              const std::string& text, bool makeUnique);

// The values a variant can carry into VariantToText.
using KvVariant = std::variant<std::monostate, bool, int64_t, double, std::string>;
std::string VariantToText(const KvVariant& value);

// Path relative to base when it lies below base (matched in its own letter case and
// only at a "/"), otherwise the path unchanged. MakeAbsolutePath with the same base
// turns the result back into the path.
std::string MakeRelativePath(std::string path, std::string base);

// Path joined to base unless it is already absolute (leading "/").
std::string MakeAbsolutePath(std::string path, std::string base);

// One argument written for the splitter below: in double quotes, a quote inside as
// \" and the backslashes before a quote (or before the closing quote) doubled.
std::string QuoteForArgument(const std::string& argument);

// Splits a command-line text into arguments by the Windows C-runtime rules, the exact
// inverse of QuoteForArgument. No shell is ever involved.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
