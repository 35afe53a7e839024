#pragma once

// Opening files that come from outside the program (key files, the operations log,
// text files named by users and scripts). Only a regular file is opened: a FIFO
// would block the open or the first read for good, and a link to a device such as
// /dev/zero would never end, so both would hang the program where it reads them.

#include <cstdio>
#include <string>

// True when the text holds a NUL byte. A path or an argument that holds one would be
// cut at it by every system call, and so name another file or value.
bool HoldsNulByte(const std::string& text);

// Opens path with an fopen mode ("rb", "a+b", "w+b", ...) when it names a regular
// file, or, for a mode that creates, when it names nothing yet. A link to a regular
// file counts. Anything else (FIFO, device, socket, folder, a path holding a NUL
// byte) gives nullptr without blocking and without truncating anything.
std::FILE* OpenRegularFile(const std::string& path, const char* mode);

// The size of an open file in bytes, or -1: a reader reads no further than this, so
// a file that grows while it is read cannot keep the reader going.
long long OpenFileSize(std::FILE* file);
