#include "KvProcessDescriptor.h"

#include <sys/syscall.h>
#include <unistd.h>

int OpenProcessDescriptor(pid_t pid)
{
    // Called through syscall: the C library's declaration of pidfd_open is unusable
    // from C++ before glibc 2.37.
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd >= 0 ? static_cast<int>(fd) : -1;
}
