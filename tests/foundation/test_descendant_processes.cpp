#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ChildProgram.h"
#include "KvDescendantProcesses.h"

extern char** environ;

namespace {

// Starts "sh -c script" (in a session of its own when asked) and returns its pid and
// the first line it printed.
pid_t StartShell(const std::string& script, std::string& firstLine, bool ownSession = false)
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
    if (posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ) != 0)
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

} // namespace

// What a script leaves running is ended with the program: a child, a background
// process whose parent has gone (adopted, not lost to init) and one that ignores
// SIGTERM. A program started in a session of its own (as documents and links are
// opened) is left alone.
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
    const pid_t ownSession = StartShell("echo started; exec sleep 100000", line, true);
    ASSERT_EQ(line, "started");

    const std::vector<pid_t> below = DescendantsInOwnSession();
    for (const pid_t pid : {child, orphan, ignoresTerm})
        EXPECT_TRUE(Holds(below, pid)) << pid;
    EXPECT_FALSE(Holds(below, ownSession));

    EXPECT_EQ(EndDescendantProcesses(200), 3);
    for (const pid_t pid : {child, orphan, ignoresTerm})
        EXPECT_TRUE(WaitForProcessEnd(pid)) << pid;
    EXPECT_TRUE(DescendantsInOwnSession().empty());
    EXPECT_FALSE(ProcessEnded(ownSession));
    KillLeftover(ownSession);
    ::waitpid(ownSession, nullptr, 0);
}
