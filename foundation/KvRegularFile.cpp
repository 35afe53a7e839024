#include "KvRegularFile.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The open(2) flags of an fopen mode; -1 for a mode this helper does not take.
int OpenFlagsForMode(const char* mode)
{
    if (mode == nullptr || *mode == '\0')
        return -1;
    const bool update = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r': return update ? O_RDWR : O_RDONLY;
    case 'w': return (update ? O_RDWR : O_WRONLY) | O_CREAT;
    case 'a': return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default: return -1;
    }
}

} // namespace

bool HoldsNulByte(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

std::FILE* OpenRegularFile(const std::string& path, const char* mode)
{
    const int flags = OpenFlagsForMode(mode);
    if (flags < 0 || path.empty() || HoldsNulByte(path))
        return nullptr;
    // Non-blocking, so that a FIFO cannot hold the open itself; truncating waits
    // until the file has proved to be a regular one.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    const int statusFlags = ::fcntl(fd, F_GETFL);
    if (statusFlags != -1)
        ::fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK);
    if (mode[0] == 'w' && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, mode);
    if (file == nullptr)
        ::close(fd);
    return file;
}

long long OpenFileSize(std::FILE* file)
{
    struct stat info {};
    if (file == nullptr || ::fstat(::fileno(file), &info) != 0)
        return -1;
    return static_cast<long long>(info.st_size);
}
