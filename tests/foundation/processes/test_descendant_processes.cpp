#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ChildProgram.h"
#include "KvDescendantProcesses.h"

extern char** environ;

namespace {

// Starts "sh -c script" (in a session of its own when asked, with the environment
// given) and returns its pid and the first line it printed.
pid_t StartShell(const std::string& script, std::string& firstLine, bool ownSession = false,
                 char* const* environment = environ)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownSession)
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environment) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[1]);
    char c = 0;
    firstLine.clear();
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        firstLine += c;
    ::close(fds[0]);
    return pid;
}

bool Holds(const std::vector<pid_t>& pids, pid_t pid)
{
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

// This process's environment without the mark, plus the entries given.
class EnvironmentWith
{
public:
    explicit EnvironmentWith(std::vector<std::string> extra) : m_extra(std::move(extra))
    {
        m_entries = EnvironmentWithoutMark();
        m_entries.pop_back();
        for (std::string& entry : m_extra)
            m_entries.push_back(entry.data());
        m_entries.push_back(nullptr);
    }
    char* const* Entries() const { return m_entries.data(); }

private:
    std::vector<std::string> m_extra;
    std::vector<char*> m_entries;
};

} // namespace

// What a script leaves running is ended with the program: a child, a background
// process whose parent has gone (adopted, not lost to init) and one that ignores
// SIGTERM. A program started in a session of its own without the mark (as documents
// and links are opened) is left alone.
TEST(DescendantProcesses, EndedWithTheProgramExceptThoseInOwnSessions)
{
    ASSERT_TRUE(AdoptOrphanedDescendants());
    std::string line;
    const pid_t child = StartShell("echo started; exec sleep 100000", line);
    ASSERT_EQ(line, "started");
    const pid_t parentOfOrphan = StartShell("sleep 100000 >/dev/null & echo $!", line);
    const pid_t orphan = static_cast<pid_t>(std::stol(line));
    ASSERT_EQ(::waitpid(parentOfOrphan, nullptr, 0), parentOfOrphan);
    const pid_t ignoresTerm = StartShell("trap '' TERM; echo started; exec sleep 100000", line);
    ASSERT_EQ(line, "started");
    const EnvironmentWith unmarked({});
    const pid_t ownSession = StartShell("echo started; exec sleep 100000", line, true, unmarked.Entries());
    ASSERT_EQ(line, "started");

    const std::vector<pid_t> below = DescendantsToEnd();
    for (const pid_t pid : {child, orphan, ignoresTerm})
        EXPECT_TRUE(Holds(below, pid)) << pid;
    EXPECT_FALSE(Holds(below, ownSession));

    EXPECT_EQ(EndDescendantProcesses(200), 3);
    for (const pid_t pid : {child, orphan, ignoresTerm})
        EXPECT_TRUE(WaitForProcessEnd(pid)) << pid;
    EXPECT_TRUE(DescendantsToEnd().empty());
    EXPECT_FALSE(ProcessEnded(ownSession));
    KillLeftover(ownSession);
    ::waitpid(ownSession, nullptr, 0);
}

// A process that left the program's session still ends with it when it carries this
// start's mark, however it got there: started in a session of its own, or by setsid
// in the background of a shell that has ended. Only the exact mark counts, wherever it
// stands in the environment; a mark of another start, or none, leaves it running.
TEST(DescendantProcesses, ThoseWithTheMarkEndWhateverTheirSession)
{
    ASSERT_TRUE(AdoptOrphanedDescendants());
    ASSERT_TRUE(MarkDescendantProcesses());
    const std::string mark = std::string(DescendantMarkVariable) + "=" + std::getenv(DescendantMarkVariable);
    EXPECT_EQ(mark.size(), std::string(DescendantMarkVariable).size() + 33);
    const std::vector<char*> unmarked = EnvironmentWithoutMark();
    ASSERT_EQ(unmarked.back(), nullptr);
    for (size_t i = 0; i + 1 < unmarked.size(); ++i)
        EXPECT_NE(std::string(unmarked[i]).rfind(std::string(DescendantMarkVariable) + "=", 0), 0u);

    struct Case {
        const char* name;
        std::vector<std::string> environment;
        bool ends;
    };
    const std::vector<Case> cases = {
        {"the mark", {mark}, true},
        {"the mark after a long variable", {"PAD=" + std::string(40000, 'x'), mark}, true},
        {"another start's mark", {std::string(DescendantMarkVariable) + "=0123456789abcdef0123456789abcdef"}, false},
        {"the mark with more after it", {mark + "0"}, false},
        {"the mark's value in another variable", {"OTHER_" + mark}, false},
        {"no mark", {}, false},
    };
    std::vector<std::pair<const Case*, pid_t>> started;
    for (const Case& c : cases) {
        const EnvironmentWith environment(c.environment);
        std::string line;
        const pid_t pid = StartShell("echo started; exec sleep 100000", line, true, environment.Entries());
        ASSERT_EQ(line, "started") << c.name;
        started.emplace_back(&c, pid);
    }
    // setsid in the background of a shell that ends at once: adopted, in a session of
    // its own, marked as the shell was.
    std::string line;
    const pid_t shell = StartShell("setsid sleep 100000 >/dev/null 2>&1 & echo $!", line);
    const pid_t escaped = static_cast<pid_t>(std::stol(line));
    ASSERT_EQ(::waitpid(shell, nullptr, 0), shell);
    ASSERT_TRUE(WaitUntil([escaped] { return ::getsid(escaped) == escaped; }, std::chrono::seconds(60)));

    const std::vector<pid_t> toEnd = DescendantsToEnd();
    EXPECT_TRUE(Holds(toEnd, escaped));
    for (const auto& [c, pid] : started)
        EXPECT_EQ(Holds(toEnd, pid), c->ends) << c->name;

    EndDescendantProcesses(200);
    EXPECT_TRUE(WaitForProcessEnd(escaped));
    KillLeftover(escaped);
    ::waitpid(escaped, nullptr, 0);
    for (const auto& [c, pid] : started) {
        if (c->ends)
            EXPECT_TRUE(WaitForProcessEnd(pid)) << c->name;
        else
            EXPECT_FALSE(ProcessEnded(pid)) << c->name;
        KillLeftover(pid);
        ::waitpid(pid, nullptr, 0);
    }
}
