#include "KvDescendantProcesses.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What SIGKILL is given to take effect.
constexpr int KillWaitMilliseconds = 1000;

struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t session = 0;
    unsigned long long startTime = 0; // tells a process from a later one with its number
    bool exited = false;              // a zombie that waits to be reaped
};

// /proc/<pid>/stat is "pid (name) state ppid pgrp session ..." with the start time as
// its 22nd field. The name may hold blanks and parentheses: the fields are read after
// its last ')'.
bool ReadProcessEntry(pid_t pid, ProcessEntry& entry)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    std::FILE* file = std::fopen(path, "re");
    if (file == nullptr)
        return false;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    const char* afterName = read ? std::strrchr(line, ')') : nullptr;
    char state = 0;
    int parent = 0;
    int session = 0;
    unsigned long long startTime = 0;
    if (afterName == nullptr ||
        std::sscanf(afterName + 1,
                    " %c %d %*d %d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu", &state,
                    &parent, &session, &startTime) != 4)
        return false;
    entry = {pid, parent, session, startTime, state == 'Z' || state == 'X'};
    return true;
}

std::vector<ProcessEntry> ListProcesses()
{
    std::vector<ProcessEntry> entries;
    DIR* folder = ::opendir("/proc");
    if (folder == nullptr)
        return entries;
    while (const dirent* item = ::readdir(folder)) {
        char* end = nullptr;
        const long pid = std::strtol(item->d_name, &end, 10);
        ProcessEntry entry;
        if (pid > 0 && *end == '\0' && ReadProcessEntry(static_cast<pid_t>(pid), entry))
            entries.push_back(entry);
    }
    ::closedir(folder);
    return entries;
}

// Every process below this one in its session, children first. A descendant in a
// session of its own is left out with everything below it, which cannot be in this
// session either.
std::vector<ProcessEntry> DescendantEntries()
{
    const pid_t session = ::getsid(0);
    std::multimap<pid_t, ProcessEntry> byParent;
    for (const ProcessEntry& entry : ListProcesses())
        byParent.emplace(entry.parent, entry);
    std::vector<ProcessEntry> found;
    std::vector<pid_t> parents{::getpid()};
    for (size_t i = 0; i < parents.size(); ++i) {
        const auto [first, last] = byParent.equal_range(parents[i]);
        for (auto it = first; it != last; ++it) {
            if (it->second.session != session)
                continue;
            found.push_back(it->second);
            parents.push_back(it->second.pid);
        }
    }
    return found;
}

int OpenPidFd(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Signals every live descendant through a descriptor of the process itself, opened
// while the number still named the process that was found: a number the system has
// given to another process meanwhile is never signalled. Returns the descriptors of
// the processes signalled.
std::vector<int> SignalDescendants(int signalNumber)
{
    std::vector<int> signalled;
    for (const ProcessEntry& entry : DescendantEntries()) {
        if (entry.exited)
            continue;
        const int pidFd = OpenPidFd(entry.pid);
        if (pidFd < 0)
            continue;
        ProcessEntry now;
        if (ReadProcessEntry(entry.pid, now) && now.startTime == entry.startTime && !now.exited &&
            ::syscall(SYS_pidfd_send_signal, pidFd, signalNumber, nullptr, 0) == 0)
            signalled.push_back(pidFd);
        else
            ::close(pidFd);
    }
    return signalled;
}

// Waits until every process of the descriptors has ended or the time is up, and
// closes the descriptors. A process descriptor reads as ready once its process ended.
void WaitForEnds(const std::vector<int>& pidFds, int milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    std::vector<pollfd> waiting;
    for (const int pidFd : pidFds)
        waiting.push_back({pidFd, POLLIN, 0});
    while (!waiting.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        const int ready = ::poll(waiting.data(), waiting.size(), static_cast<int>(left));
        if (ready < 0 && errno != EINTR)
            break;
        for (size_t i = waiting.size(); i-- > 0;) {
            if (waiting[i].revents != 0) {
                ::close(waiting[i].fd);
                waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    for (const pollfd& left : waiting)
        ::close(left.fd);
}

// The ended descendants that are this process's children leave the process table.
void ReapEndedChildren()
{
    const pid_t self = ::getpid();
    for (const ProcessEntry& entry : DescendantEntries()) {
        if (entry.exited && entry.parent == self)
            ::waitpid(entry.pid, nullptr, WNOHANG);
    }
}

} // namespace

bool AdoptOrphanedDescendants()
{
    return ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
}

std::vector<pid_t> DescendantsInOwnSession()
{
    std::vector<pid_t> pids;
    for (const ProcessEntry& entry : DescendantEntries()) {
        if (!entry.exited)
            pids.push_back(entry.pid);
    }
    return pids;
}

int EndDescendantProcesses(int graceMilliseconds)
{
    const std::vector<int> asked = SignalDescendants(SIGTERM);
    const int count = static_cast<int>(asked.size());
    if (!asked.empty()) {
        WaitForEnds(asked, graceMilliseconds);
        // Whatever outlived the request goes now, with anything started meanwhile.
        WaitForEnds(SignalDescendants(SIGKILL), KillWaitMilliseconds);
    }
    ReapEndedChildren();
    return count;
}
