#pragma once

// Helpers for tests that start the scriptable child program (mv_test_child).

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/types.h>

#include "Kvutils_commandparse.h"

inline const char* ChildProgramPath()
{
    return MV_TEST_CHILD_PROGRAM;
}

// The child's commands as one command-line text, each written with QuoteForArgument.
inline std::string ChildCommandLine(const std::vector<std::string>& commands)
{
    std::string line;
    for (const std::string& command : commands)
        line += (line.empty() ? "" : " ") + QuoteForArgument(command);
    return line;
}

// True when the process no longer runs (gone, or a zombie nobody has reaped yet).
inline bool ProcessEnded(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() &&
           (text[close + 2] == 'Z' || text[close + 2] == 'X');
}

// Waits generously: a loaded machine may take a while to deliver a signal.
inline bool WaitForProcessEnd(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ProcessEnded(pid)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// True once nothing is left of the process, not even a zombie: its parent reaped it.
inline bool WaitForProcessReaped(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::ifstream("/proc/" + std::to_string(pid) + "/stat").good()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Ends a process a test left behind on purpose.
inline void KillLeftover(pid_t pid)
{
    if (pid > 0)
        kill(pid, SIGKILL);
}
