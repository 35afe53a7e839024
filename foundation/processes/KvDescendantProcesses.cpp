#include "KvDescendantProcesses.h"

#include "KvProcessDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <utility>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// What SIGKILL is given to take effect: it ends a process at once unless the process
// waits in the kernel (a stuck file system), which no wait here would mend.
constexpr int KillWaitMilliseconds = 1000;
// How long the freeze's listings go on at most.
constexpr int FreezeLimitMilliseconds = 2000;

// "NAME=token" as this process set it; empty while unmarked. Written once before any
// thread exists, read afterwards.
std::string& OwnMarkEntry()
{
    static std::string entry;
    return entry;
}

bool IsMarkEntry(const char* entry)
{
    const std::size_t length = std::strlen(DescendantMarkVariable);
    return std::strncmp(entry, DescendantMarkVariable, length) == 0 && entry[length] == '=';
}

// Whether one entry of the process's environment is exactly the mark. The environment
// is read in blocks and compared as it comes, entry by entry: nothing of it is kept.
// Another user's process, or one that has ended, cannot be read and carries none.
bool CarriesMark(pid_t pid)
{
    const std::string& mark = OwnMarkEntry();
    if (mark.empty())
        return false;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/environ", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    constexpr std::size_t Mismatch = static_cast<std::size_t>(-1);
    std::size_t matched = 0; // bytes of the current entry that equal the mark so far
    bool found = false;
    char block[16384];
    ssize_t count = 0;
    while (!found && ((count = ::read(fd, block, sizeof block)) > 0 || (count < 0 && errno == EINTR))) {
        for (ssize_t i = 0; i < count && !found; ++i) {
            const char c = block[i];
            if (c == '\0') {
                found = matched == mark.size();
                matched = 0;
            } else if (matched != Mismatch) {
                matched = matched < mark.size() && c == mark[matched] ? matched + 1 : Mismatch;
            }
        }
    }
    ::close(fd);
    return found;
}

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

// Every process below this one in its session or with its mark, children first. A
// descendant in a session of its own without the mark is left out with everything
// below it: what it starts is not this program's.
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
            if (it->second.session != session && !CarriesMark(it->second.pid))
                continue;
            found.push_back(it->second);
            parents.push_back(it->second.pid);
        }
    }
    return found;
}

// A process as the listings know it: its number with its start time, which tells it
// from a later process that gets the number.
using ProcessIdentity = std::pair<pid_t, unsigned long long>;

struct SignalledProcess {
    int pidFd = -1;
    ProcessIdentity identity;
};

// Signals every live descendant not in skip through a descriptor of the process
// itself, opened while the number still named the process that was found: a number
// the system has given to another process meanwhile is never signalled. Descendants
// that have ended and are this process's children leave the process table on the way.
// Returns the processes signalled.
std::vector<SignalledProcess> SignalDescendants(int signalNumber, const std::set<ProcessIdentity>& skip = {})
{
    const pid_t self = ::getpid();
    std::vector<SignalledProcess> signalled;
    for (const ProcessEntry& entry : DescendantEntries()) {
        if (entry.exited) {
            if (entry.parent == self)
                ::waitpid(entry.pid, nullptr, WNOHANG);
            continue;
        }
        const ProcessIdentity identity{entry.pid, entry.startTime};
        if (skip.count(identity) != 0)
            continue;
        const int pidFd = OpenProcessDescriptor(entry.pid);
        if (pidFd < 0)
            continue;
        ProcessEntry now;
        if (ReadProcessEntry(entry.pid, now) && now.startTime == entry.startTime && !now.exited &&
            ::syscall(SYS_pidfd_send_signal, pidFd, signalNumber, nullptr, 0) == 0)
            signalled.push_back({pidFd, identity});
        else
            ::close(pidFd);
    }
    return signalled;
}

int RemainingMilliseconds(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// Waits until every signalled process has ended or the time is up. A process
// descriptor reads as ready once its process ended.
void WaitForEnds(const std::vector<SignalledProcess>& processes, int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::vector<pollfd> waiting;
    for (const SignalledProcess& process : processes)
        waiting.push_back({process.pidFd, POLLIN, 0});
    while (!waiting.empty()) {
        const int left = RemainingMilliseconds(deadline);
        if (left <= 0)
            break;
        const int ready = ::poll(waiting.data(), waiting.size(), left);
        if (ready < 0 && errno != EINTR)
            break;
        for (size_t i = waiting.size(); i-- > 0;) {
            if (waiting[i].revents != 0)
                waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// The signalled processes that have ended and are this process's children leave the
// process table; the descriptors are closed. A descriptor names its process only, so
// no later process with the same number is reaped. A killed process whose parent was
// killed too has been handed to this process by then, as its nearest subreaper.
void ReapAndClose(const std::vector<SignalledProcess>& processes)
{
    for (const SignalledProcess& process : processes) {
        siginfo_t info{};
        ::waitid(P_PIDFD, static_cast<id_t>(process.pidFd), &info, WEXITED | WNOHANG);
        ::close(process.pidFd);
    }
}

// Stops every descendant with SIGSTOP, listing again until a listing finds none that
// was not stopped yet. A stopped process starts nothing, and a fork that a SIGSTOP
// meets is not completed, so the last listing holds every descendant there is. The
// bound only matters when the system keeps starting processes below this one that
// never stop.
std::vector<SignalledProcess> FreezeDescendants(std::set<ProcessIdentity> skip)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FreezeLimitMilliseconds);
    std::vector<SignalledProcess> stopped;
    for (;;) {
        const std::vector<SignalledProcess> found = SignalDescendants(SIGSTOP, skip);
        if (found.empty())
            break;
        for (const SignalledProcess& process : found) {
            skip.insert(process.identity);
            stopped.push_back(process);
        }
        if (RemainingMilliseconds(deadline) <= 0)
            break;
    }
    return stopped;
}

void KillAll(const std::vector<SignalledProcess>& processes)
{
    for (const SignalledProcess& process : processes)
        ::syscall(SYS_pidfd_send_signal, process.pidFd, SIGKILL, nullptr, 0);
}

} // namespace

bool AdoptOrphanedDescendants()
{
    return ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
}

bool MarkDescendantProcesses()
{
    unsigned char bytes[16];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // A mark inherited from another program's start is not this one's to pass on.
        ::unsetenv(DescendantMarkVariable);
        return false;
    }
    std::string token;
    for (const unsigned char byte : bytes) {
        static const char digits[] = "0123456789abcdef";
        token += digits[byte >> 4];
        token += digits[byte & 0x0F];
    }
    if (::setenv(DescendantMarkVariable, token.c_str(), 1) != 0)
        return false;
    OwnMarkEntry() = std::string(DescendantMarkVariable) + "=" + token;
    return true;
}

bool AdoptDescendantMarkFromEnvironment()
{
    const char* token = std::getenv(DescendantMarkVariable);
    if (token == nullptr || *token == '\0')
        return false;
    OwnMarkEntry() = std::string(DescendantMarkVariable) + "=" + token;
    return true;
}

std::vector<char*> EnvironmentWithoutMark()
{
    std::vector<char*> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (!IsMarkEntry(*entry))
            entries.push_back(*entry);
    }
    entries.push_back(nullptr);
    return entries;
}

std::vector<pid_t> DescendantsToEnd()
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
    std::vector<SignalledProcess> asked;
    if (graceMilliseconds > 0) {
        asked = SignalDescendants(SIGTERM);
        WaitForEnds(asked, graceMilliseconds);
    }
    // Whatever outlived the request goes now. A descendant not yet ended may start
    // more meanwhile: freezing them first leaves none that can.
    std::set<ProcessIdentity> signalled;
    for (const SignalledProcess& process : asked)
        signalled.insert(process.identity);
    const std::vector<SignalledProcess> stopped = FreezeDescendants({});
    for (const SignalledProcess& process : stopped)
        signalled.insert(process.identity);
    KillAll(stopped);
    WaitForEnds(stopped, KillWaitMilliseconds);
    ReapAndClose(stopped);
    ReapAndClose(asked);
    return static_cast<int>(signalled.size());
}
