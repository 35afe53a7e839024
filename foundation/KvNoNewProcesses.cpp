#include "KvNoNewProcesses.h"

#include <cerrno>
#include <cstddef>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>

namespace {

#if defined(__x86_64__)
constexpr unsigned OwnArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned OwnArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned OwnArchitecture = 0;
#endif

constexpr unsigned Allow = SECCOMP_RET_ALLOW;
constexpr unsigned Refuse = SECCOMP_RET_ERRNO | EPERM;
// The C library then falls back to clone, where the flags can be read.
constexpr unsigned NotThere = SECCOMP_RET_ERRNO | ENOSYS;

sock_filter Load(std::size_t offset)
{
    return BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<unsigned>(offset));
}

sock_filter Return(unsigned action)
{
    return BPF_STMT(BPF_RET | BPF_K, action);
}

// Jumps over `skip` statements when the loaded value equals `value`.
sock_filter SkipIfEqual(unsigned value, unsigned char skip)
{
    return BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, skip, 0);
}

sock_filter SkipUnlessEqual(unsigned value, unsigned char skip)
{
    return BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, skip);
}

} // namespace

bool ForbidNewProcesses()
{
    if (OwnArchitecture == 0)
        return false;
    // clone makes threads and processes alike: only a clone that makes a thread of
    // this process passes. clone3 keeps its flags in memory the filter cannot read.
    sock_filter filter[] = {
        Load(offsetof(seccomp_data, arch)),
        SkipIfEqual(OwnArchitecture, 1),
        Return(Allow),
        Load(offsetof(seccomp_data, nr)),
        SkipUnlessEqual(__NR_clone3, 1),
        Return(NotThere),
#if defined(__NR_fork)
        SkipIfEqual(__NR_fork, 2),
#else
        SkipIfEqual(static_cast<unsigned>(-1), 2),
#endif
#if defined(__NR_vfork)
        SkipUnlessEqual(__NR_vfork, 1),
#else
        SkipUnlessEqual(static_cast<unsigned>(-1), 1),
#endif
        Return(Refuse),
        SkipUnlessEqual(__NR_clone, 3),
        Load(offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 1, 0),
        Return(Refuse),
        Return(Allow),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    // Every thread of the process at once, those left running included.
    return ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0;
}
