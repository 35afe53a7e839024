/*
 * Keeps one spawned child and its process descriptor together until its status is taken. Spawn
 * lets any earlier child go, starts the new one and opens its descriptor. HasEnded peeks without
 * taking the status, and TakeStatus reaps the child, after which Forget closes the descriptor and
 * clears the number. LetGo, called by the destructor, by move assignment and by Spawn, hands a
 * still-held child to a detached reaping thread before forgetting it.
 */
#include "KvOwnedChild.h"

#include "KvProcessDescriptor.h"

#include <cerrno>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// Waits for the child on a thread of its own; the caller does not wait.
void ReapInBackground(pid_t child)
{
    try {
        // The thread captures only the number, so the object may be gone long before the child
        // ends; waitpid is retried on EINTR and given up on any other error.
        std::thread([child] {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the child stays unreaped; nothing else is lost.
    }
}

} // namespace

TOwnedChild::~TOwnedChild()
{
    LetGo();
}

TOwnedChild::TOwnedChild(TOwnedChild&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1))
    , m_endedFd(std::exchange(other.m_endedFd, -1))
{
}

TOwnedChild& TOwnedChild::operator=(TOwnedChild&& other) noexcept
{
    // Without this check a self-move would let the child go and then copy back the already cleared
    // fields, losing it.
    if (this != &other) {
        LetGo();
        m_pid = std::exchange(other.m_pid, -1);
        m_endedFd = std::exchange(other.m_endedFd, -1);
    }
    return *this;
}

int TOwnedChild::Spawn(const char* program, bool searchPath, const posix_spawn_file_actions_t* actions,
                       const posix_spawnattr_t* attributes, char* const argv[], char* const environment[])
{
    LetGo();
    pid_t child = -1;
    const int failed = searchPath ? ::posix_spawnp(&child, program, actions, attributes, argv, environment)
                                  : ::posix_spawn(&child, program, actions, attributes, argv, environment);
    if (failed != 0)
        return failed;
    m_pid = child;
    // The descriptor names this process only, never a later one that gets its number.
    m_endedFd = OpenProcessDescriptor(child);
    return 0;
}

bool TOwnedChild::HasEnded(int* failure) const
{
    if (failure)
        *failure = 0;
    if (m_pid <= 0)
        return false;
    siginfo_t info {};
    // WNOWAIT leaves the status to be taken.
    int result;
    do {
        result = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        if (failure)
            *failure = errno;
        return false;
    }
    // info was zeroed, and si_pid stays 0 when WNOHANG finds no ended child, so zero means still
    // running.
    return info.si_pid != 0;
}

TOwnedChild::TTaken TOwnedChild::TakeStatus(bool wait, int& status)
{
    if (m_pid <= 0) {
        errno = ECHILD;
        return TTaken::Failed;
    }
    pid_t result;
    do {
        result = ::waitpid(m_pid, &status, wait ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0)
        return TTaken::Running;
    // errno is saved because close in Forget may change it, so a Failed result still carries the
    // wait's own error.
    const int error = errno;
    Forget();
    errno = error;
    return result > 0 ? TTaken::Status : TTaken::Failed;
}

void TOwnedChild::LetGo()
{
    if (m_pid > 0)
        ReapInBackground(m_pid);
    Forget();
}

void TOwnedChild::Forget()
{
    if (m_endedFd >= 0)
        ::close(m_endedFd);
    m_endedFd = -1;
    m_pid = -1;
}
