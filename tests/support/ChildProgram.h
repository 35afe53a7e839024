#pragma once

// Helpers for tests that start child programs: the scriptable child (mv_test_child)
// and what /proc tells about any process.

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <signal.h>
#include <cstdlib>
#include <sys/types.h>

inline const char* ChildProgramPath()
{
    return MV_TEST_CHILD_PROGRAM;
}

// Polls until the condition holds; false when the limit passed first.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The fields of /proc/PID/stat from the state (the third field) on; empty when there
// is no such process. The command name before them may hold blanks, so they are
// read after its closing ")".
inline std::vector<std::string> ProcessStatFields(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::vector<std::string> fields;
    if (!std::getline(stat, text))
        return fields;
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return fields;
    std::istringstream rest(text.substr(close + 1));
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return fields;
}

// True when the process no longer runs (gone, or a zombie nobody has reaped yet).
inline bool ProcessEnded(pid_t pid)
{
    const std::vector<std::string> fields = ProcessStatFields(pid);
    return fields.empty() || fields[0] == "Z" || fields[0] == "X";
}

// Waits generously: a loaded machine may take a while to deliver a signal.
inline bool WaitForProcessEnd(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    return WaitUntil([pid] { return ProcessEnded(pid); }, limit);
}

// True once nothing is left of the process, not even a zombie: its parent reaped it.
inline bool WaitForProcessReaped(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    return WaitUntil([pid] { return !std::ifstream("/proc/" + std::to_string(pid) + "/stat").good(); }, limit);
}

// Ends a process a test left behind on purpose.
inline void KillLeftover(pid_t pid)
{
    if (pid > 0)
        kill(pid, SIGKILL);
}

// The live processes whose environment holds entry, found by walking /proc.
inline std::vector<pid_t> ProcessesCarrying(const std::string& entry)
{
    std::vector<pid_t> found;
    DIR* folder = ::opendir("/proc");
    while (folder != nullptr) {
        const dirent* item = ::readdir(folder);
        if (item == nullptr)
            break;
        char* end = nullptr;
        const long pid = std::strtol(item->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        std::ifstream environment("/proc/" + std::string(item->d_name) + "/environ", std::ios::binary);
        for (std::string variable; std::getline(environment, variable, '\0');) {
            if (variable == entry && !ProcessEnded(static_cast<pid_t>(pid))) {
                found.push_back(static_cast<pid_t>(pid));
                break;
            }
        }
    }
    if (folder != nullptr)
        ::closedir(folder);
    return found;
}
