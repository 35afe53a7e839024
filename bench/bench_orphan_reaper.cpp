// Timed program for the reaper of adopted orphans.
//
//   bench_orphan_reaper [--calls N]
//
// 1. One reaping pass over the main thread's children: with none, and with N live
//    adopted orphans (default 200). Goal: well under a millisecond per hundred
//    children, so a pass every half second costs nothing worth seeing.
// 2. N shells that each leave "sleep 0.3" behind, run from a thread of their own with
//    the reaper active: the time from the last call until no child is left, neither a
//    sleep nor its zombie. Goal: under 2 s.

#include "BenchSupport.h"
#include "KvDescendantProcesses.h"
#include "KvOrphanReaper.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

pid_t StartShell(const char* script, int outputFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    const char* argv[] = {"/bin/sh", "-c", script, nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs a shell that leaves a long sleep behind and returns the sleep's process id.
pid_t LongOrphan()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const pid_t shell = StartShell("sleep 100000 >/dev/null 2>&1 & echo $!", fds[1]);
    ::close(fds[1]);
    char text[32] = {};
    const ssize_t read = ::read(fds[0], text, sizeof text - 1);
    ::close(fds[0]);
    ::waitpid(shell, nullptr, 0);
    return read > 0 ? static_cast<pid_t>(std::atol(text)) : -1;
}

// The children of this process; only the ended ones when asked.
int Children(bool endedOnly)
{
    const std::string self = std::to_string(::getpid());
    int children = 0;
    DIR* folder = ::opendir("/proc");
    while (const dirent* item = folder != nullptr ? ::readdir(folder) : nullptr) {
        if (item->d_name[0] < '1' || item->d_name[0] > '9')
            continue;
        char path[300];
        std::snprintf(path, sizeof path, "/proc/%s/stat", item->d_name);
        std::FILE* file = std::fopen(path, "re");
        if (file == nullptr)
            continue;
        char line[512] = {};
        const bool read = std::fgets(line, sizeof line, file) != nullptr;
        std::fclose(file);
        const char* afterName = read ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        int parent = 0;
        if (afterName != nullptr && std::sscanf(afterName + 1, " %c %d", &state, &parent) == 2 && (!endedOnly || state == 'Z') &&
            std::to_string(parent) == self)
            ++children;
    }
    if (folder != nullptr)
        ::closedir(folder);
    return children;
}

} // namespace

int main(int argc, char* argv[])
{
    int calls = 200;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--calls") == 0)
            calls = std::atoi(argv[i + 1]);
    }
    if (!AdoptOrphanedDescendants()) {
        std::fprintf(stderr, "the system refused to let this process adopt orphans\n");
        return 1;
    }

    const double empty = BestSeconds(50, [] { ReapEndedOrphans(); });
    std::vector<pid_t> orphans;
    for (int i = 0; i < calls; ++i)
        orphans.push_back(LongOrphan());
    const double full = BestSeconds(50, [] { ReapEndedOrphans(); });
    for (const pid_t orphan : orphans)
        ::kill(orphan, SIGKILL);
    while (Children(false) > 0) {
        ReapEndedOrphans();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("1. one pass, no children        : %8.1f us\n", empty * 1e6);
    std::printf("   one pass, %4d live orphans  : %8.1f us\n", calls, full * 1e6);

    const TOrphanReaper reaper;
    std::thread([calls] {
        for (int i = 0; i < calls; ++i)
            ::waitpid(StartShell("sleep 0.3 >/dev/null 2>&1 &", -1), nullptr, 0);
    }).join();
    const Clock::time_point lastCall = Clock::now();
    const Clock::time_point limit = lastCall + std::chrono::seconds(30);
    // Polled by the benchmark only; the reaper itself wakes on its own interval.
    while (Children(false) > 0 && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double clear = std::chrono::duration<double>(Clock::now() - lastCall).count();
    std::printf("2. %4d calls, last call to no child left: %6.2f s (goal: under 2 s)%s\n", calls, clear,
                Children(true) > 0 ? " - zombies left after 30 s" : "");
    return 0;
}
