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
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <string>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// What SIGKILL is given to take effect: it ends a process at once unless the process
// waits in the kernel (a stuck file system), which no wait here would mend.
constexpr int KillWaitMilliseconds = 1000;
// How long the listings of one signal go on at most.
constexpr int SweepLimitMilliseconds = 2000;
// How often an empty environment is read before it counts as one (a process that
// starts another program shows none for a moment).
constexpr int EmptyEnvironmentReads = 20;
// How often the waits look at the processes again.
constexpr int ListingIntervalMilliseconds = 20;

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
// Reads the process's environment once, entry by entry. Returns how many bytes it
// read; sets found when one entry is exactly the mark.
ssize_t ReadForMark(const char* path, const std::string& mark, bool& found)
{
    found = false;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    constexpr std::size_t Mismatch = static_cast<std::size_t>(-1);
    std::size_t matched = 0; // bytes of the current entry that equal the mark so far
    ssize_t total = 0;
    char block[16384];
    ssize_t count = 0;
    while (!found && ((count = ::read(fd, block, sizeof block)) > 0 || (count < 0 && errno == EINTR))) {
        total += std::max<ssize_t>(count, 0);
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
    return total;
}

bool CarriesMark(pid_t pid)
{
    const std::string& mark = OwnMarkEntry();
    if (mark.empty())
        return false;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/environ", static_cast<int>(pid));
    // A process in the middle of starting another program shows no environment for a
    // moment: it is read again, briefly, before it counts as one without the mark.
    for (int attempt = 0; attempt < EmptyEnvironmentReads; ++attempt) {
        bool found = false;
        const ssize_t read = ReadForMark(path, mark, found);
        if (found || read != 0)
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t session = 0;
    unsigned long long startTime = 0; // tells a process from a later one with its number
    bool exited = false;              // a zombie that waits to be reaped
    long threads = 0;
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
    long threads = 0;
    if (afterName == nullptr ||
        std::sscanf(afterName + 1,
                    " %c %d %*d %d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %ld %*d %llu", &state,
                    &parent, &session, &threads, &startTime) != 5)
        return false;
    entry = {pid, parent, session, startTime, state == 'Z' || state == 'X', threads};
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

// Appends the numbers a children file lists, separated by blanks. Read in blocks and
// taken apart as they come.
void ReadChildNumbers(const char* path, std::vector<pid_t>& children)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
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
}

// The children of a process: the system lists them per thread (a child belongs to the
// thread that started it). False when it keeps no such lists. A process with one
// thread has one list, named after it.
bool ListChildren(pid_t pid, long threads, std::vector<pid_t>& children)
{
    if (threads == 1) {
        char childrenPath[96];
        std::snprintf(childrenPath, sizeof childrenPath, "/proc/%d/task/%d/children", static_cast<int>(pid),
                      static_cast<int>(pid));
        if (::access(childrenPath, R_OK) == 0) {
            ReadChildNumbers(childrenPath, children);
            return true;
        }
    }
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(pid));
    DIR* tasks = ::opendir(path);
    if (tasks == nullptr)
        return ::access("/proc/self/task", F_OK) == 0; // gone meanwhile: no children
    bool listed = false;
    while (const dirent* task = ::readdir(tasks)) {
        if (task->d_name[0] < '0' || task->d_name[0] > '9')
            continue;
        char childrenPath[96];
        std::snprintf(childrenPath, sizeof childrenPath, "/proc/%d/task/%s/children", static_cast<int>(pid),
                      task->d_name);
        if (::access(childrenPath, R_OK) != 0)
            continue;
        listed = true;
        ReadChildNumbers(childrenPath, children);
    }
    ::closedir(tasks);
    return listed;
}

// A descendant the listing keeps: in this process's session or carrying the mark. One
// in a session of its own without the mark is left out with everything below it: what
// it starts is not this program's.
bool BelongsToThisProgram(const ProcessEntry& entry, pid_t session)
{
    return entry.session == session || CarriesMark(entry.pid);
}

// What a listing does with each descendant as soon as it finds it, before it looks
// below it: a process stopped at once starts no more while the listing goes on.
using TFoundVisitor = std::function<void(const ProcessEntry&)>;

// The same listing from every process on the system, for a system that keeps no
// children lists.
std::vector<ProcessEntry> DescendantEntriesFromAllProcesses(const TFoundVisitor& onFound)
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
            if (!BelongsToThisProgram(it->second, session))
                continue;
            if (onFound)
                onFound(it->second);
            found.push_back(it->second);
            parents.push_back(it->second.pid);
        }
    }
    return found;
}

// Every process below this one in its session or with its mark, children first. The
// walk goes down the system's children lists, so it reads only the descendants
// however many processes the system runs.
std::vector<ProcessEntry> DescendantEntries(const TFoundVisitor& onFound = {})
{
    const pid_t session = ::getsid(0);
    std::vector<ProcessEntry> found;
    std::vector<pid_t> parents{::getpid()};
    std::vector<long> threads{0}; // this process's are not counted: it may start more
    std::vector<pid_t> children;
    for (size_t i = 0; i < parents.size(); ++i) {
        children.clear();
        if (!ListChildren(parents[i], threads[i], children)) {
            if (i == 0)
                return DescendantEntriesFromAllProcesses(onFound);
            continue;
        }
        for (const pid_t child : children) {
            ProcessEntry entry;
            // The parent is read again: a child handed on since the list was read is
            // found under its new parent, or by the next listing.
            if (!ReadProcessEntry(child, entry) || entry.parent != parents[i] || !BelongsToThisProgram(entry, session))
                continue;
            if (onFound)
                onFound(entry);
            found.push_back(entry);
            parents.push_back(entry.pid);
            threads.push_back(entry.threads);
        }
    }
    return found;
}

// A process as the listings know it: its number with its start time, which tells it
// from a later process that gets the number.
using ProcessIdentity = std::pair<pid_t, unsigned long long>;

// Signals every live descendant not in skip through a descriptor of the process
// itself, opened while the number still named the process that was found: a number
// the system has given to another process meanwhile is never signalled. The descriptor
// is closed at once, so any number of descendants can be signalled. Descendants that
// have ended and are this process's children leave the process table on the way.
// Returns the processes signalled.
std::vector<ProcessIdentity> SignalDescendants(int signalNumber, const std::set<ProcessIdentity>& skip = {})
{
    const pid_t self = ::getpid();
    std::vector<ProcessIdentity> signalled;
    DescendantEntries([&](const ProcessEntry& entry) {
        if (entry.exited) {
            if (entry.parent == self)
                ::waitpid(entry.pid, nullptr, WNOHANG);
            return;
        }
        const ProcessIdentity identity{entry.pid, entry.startTime};
        if (skip.count(identity) != 0)
            return;
        const int pidFd = OpenProcessDescriptor(entry.pid);
        if (pidFd < 0)
            return;
        ProcessEntry now;
        if (ReadProcessEntry(entry.pid, now) && now.startTime == entry.startTime && !now.exited &&
            ::syscall(SYS_pidfd_send_signal, pidFd, signalNumber, nullptr, 0) == 0)
            signalled.push_back(identity);
        ::close(pidFd);
    });
    return signalled;
}

int RemainingMilliseconds(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// Whether the process the listing found has ended; one that has ended and is this
// process's child is reaped on the way (a process whose parent ended meanwhile has
// become this process's child, as the subreaper of everything below it). One that
// waits for another parent to reap it has ended all the same.
bool Gone(const ProcessIdentity& identity)
{
    if (::waitpid(identity.first, nullptr, WNOHANG) == identity.first)
        return true;
    ProcessEntry now;
    return !ReadProcessEntry(identity.first, now) || now.startTime != identity.second || now.exited;
}

// Waits until every one of the processes has ended or the time is up, reaping those
// that are this process's children. Each is looked at on its own: no listing of the
// whole tree is needed.
void WaitUntilGone(const std::vector<ProcessIdentity>& processes, int milliseconds)
{
    std::vector<ProcessIdentity> waiting = processes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        waiting.erase(std::remove_if(waiting.begin(), waiting.end(), Gone), waiting.end());
        if (waiting.empty() || RemainingMilliseconds(deadline) <= 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(ListingIntervalMilliseconds));
    }
}

// Kills the processes the freeze stopped. A stopped process cannot end by itself and
// its stopped parent cannot reap it, so its number still names it.
std::vector<ProcessIdentity> KillStopped(const std::vector<ProcessIdentity>& stopped)
{
    std::vector<ProcessIdentity> killed;
    for (const ProcessIdentity& identity : stopped) {
        if (::kill(identity.first, SIGKILL) == 0)
            killed.push_back(identity);
    }
    return killed;
}

// Signals every descendant, listing again until a listing finds none that was not
// signalled yet: a process that a signal ends hands its children to this process,
// the subreaper of everything below it, after the listing has passed this process's
// own children; a process that a SIGSTOP meets starts no more, and a fork it meets is
// not completed. Returns the processes signalled. The bound only matters when the
// system keeps starting processes below this one that do not stop.
std::vector<ProcessIdentity> SignalUntilNoneIsNew(int signalNumber)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SweepLimitMilliseconds);
    std::set<ProcessIdentity> done;
    std::vector<ProcessIdentity> signalled;
    for (;;) {
        const std::vector<ProcessIdentity> found = SignalDescendants(signalNumber, done);
        if (found.empty())
            break;
        done.insert(found.begin(), found.end());
        signalled.insert(signalled.end(), found.begin(), found.end());
        if (RemainingMilliseconds(deadline) <= 0)
            break;
    }
    return signalled;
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
    std::set<ProcessIdentity> signalled;
    if (graceMilliseconds > 0) {
        const std::vector<ProcessIdentity> asked = SignalDescendants(SIGTERM);
        signalled.insert(asked.begin(), asked.end());
        WaitUntilGone(asked, graceMilliseconds);
    }
    // Whatever outlived the request goes now. A descendant not yet ended may start
    // more meanwhile: freezing them first leaves none that can, and then every one
    // still there is killed.
    const std::vector<ProcessIdentity> stopped = SignalUntilNoneIsNew(SIGSTOP);
    signalled.insert(stopped.begin(), stopped.end());
    // Stopped, they are all there is: each is killed without listing them again.
    const std::vector<ProcessIdentity> killed = KillStopped(stopped);
    WaitUntilGone(killed, KillWaitMilliseconds);
    // Those that ended last are this process's children by now.
    for (const ProcessIdentity& identity : killed)
        ::waitpid(identity.first, nullptr, WNOHANG);
    return static_cast<int>(signalled.size());
}
