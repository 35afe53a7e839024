#include "KvOrphanReaper.h"

#include "KvOwnChildren.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// The children of the main thread, as the system lists them: numbers separated by
// blanks. Read in blocks and taken apart as they come. Empty when the system keeps no
// such list; nothing is reaped then.
std::vector<pid_t> MainThreadChildren()
{
    std::vector<pid_t> children;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/children", static_cast<int>(::getpid()));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return children;
    long number = 0;
    bool inNumber = false;
    char block[4096];
    ssize_t count = 0;
    while ((count = ::read(fd, block, sizeof block)) > 0 || (count < 0 && errno == EINTR)) {
        for (ssize_t i = 0; i < count; ++i) {
            const char c = block[i];
            if (c >= '0' && c <= '9') {
                number = number * 10 + (c - '0');
                inNumber = true;
            } else if (inNumber) {
                children.push_back(static_cast<pid_t>(number));
                number = 0;
                inNumber = false;
            }
        }
    }
    if (inNumber)
        children.push_back(static_cast<pid_t>(number));
    ::close(fd);
    return children;
}

// Takes the child's exit when it has ended; a child that still runs is left as it is.
bool ReapIfEnded(pid_t child)
{
    siginfo_t info{};
    int result = 0;
    while ((result = ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG)) != 0 && errno == EINTR) {
    }
    return result == 0 && info.si_pid == child;
}

} // namespace

int ReapEndedOrphans()
{
    // Held for the whole pass: a child of the program's own that starts meanwhile is
    // listed before the pass can see it.
    const THeldOwnChildren own;
    int reaped = 0;
    for (const pid_t child : MainThreadChildren()) {
        if (!own.Contains(child) && ReapIfEnded(child))
            ++reaped;
    }
    return reaped;
}

TOrphanReaper::TOrphanReaper()
{
    try {
        m_thread = std::thread([this] { ReapUntilStopped(); });
    } catch (const std::system_error&) {
        // Without a thread nothing is reaped; the program works on.
    }
}

TOrphanReaper::~TOrphanReaper()
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_stopChanged.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void TOrphanReaper::ReapUntilStopped()
{
    std::unique_lock<std::mutex> hold(m_lock);
    while (!m_stop) {
        hold.unlock();
        ReapEndedOrphans();
        hold.lock();
        m_stopChanged.wait_for(hold, std::chrono::milliseconds(IntervalMilliseconds), [this] { return m_stop; });
    }
}
