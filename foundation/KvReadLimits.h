#pragma once

// How large a file from outside may be before the program refuses to read it. These
// files are read whole, so a damaged file or a script that writes without end could
// otherwise take the machine's memory. Each limit lies far beyond what normal work
// produces; a refused file is named, with its size, where the user looks for errors.

#include <string>

// A script's output file. A result line is a few hundred bytes, so this is about a
// million results, far more than a grid can usefully show.
constexpr long long MaxScriptOutputBytes = 512LL * 1024 * 1024;

// A tool file: a few fields and a help text for a tool or two. The shipped ones hold
// a kilobyte or so.
constexpr long long MaxToolFileBytes = 4LL * 1024 * 1024;

// How a message tells a refused file's size against its limit: "holds N bytes (size),
// more than the M bytes (size)", each size as FormatByteSize writes it.
std::string SizeBeyondLimitText(long long fileBytes, long long limitBytes);
