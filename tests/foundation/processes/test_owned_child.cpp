/*
 * Checks TOwnedChild, which starts a program and holds its process until the exit status is taken.
 * Spawn returns 0 on success or an errno value, and on failure nothing is held. EndedDescriptor
 * becomes readable when the child ends, and the process stays in the table until TakeStatus reaps
 * it once, after which nothing is held and the descriptor is -1. A child that is let go, or whose
 * object is destroyed, is still reaped when it ends, and a move hands the child to the new object.
 */
#include <cerrno>
#include <chrono>
#include <csignal>
#include <utility>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ChildProgram.h"
#include "KvOwnedChild.h"

extern char** environ;

namespace {

// Starts /bin/sh with the command.
int SpawnShell(TOwnedChild& child, const char* command)
{
    char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command), nullptr};
    // Returns Spawn's result, which the tests expect to be 0.
    return child.Spawn("/bin/sh", false, nullptr, nullptr, argv, environ);
}

bool WaitForEnd(const TOwnedChild& child)
{
    pollfd watched{child.EndedDescriptor(), POLLIN, 0};
    // Waits up to 30 seconds for the descriptor to become readable; a descriptor of -1 fails at
    // once, without polling.
    return watched.fd >= 0 && ::poll(&watched, 1, 30000) == 1;
}

// Gone from the process table: reaped, not a zombie.
bool Reaped(pid_t pid)
{
    // Signal 0 only checks that the process exists, and ESRCH means it is gone, while a zombie
    // still passes the check.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

TEST(OwnedChild, ItsStatusIsTakenOnceAfterItsEnd)
{
    TOwnedChild child;
    ASSERT_EQ(SpawnShell(child, "exit 7"), 0);
    ASSERT_TRUE(child.Held());
    const pid_t pid = child.Pid();
    ASSERT_TRUE(WaitForEnd(child));
    EXPECT_TRUE(child.HasEnded());
    // Ended but not taken: the number stays reserved.
    EXPECT_FALSE(Reaped(pid));

    int status = 0;
    ASSERT_EQ(child.TakeStatus(false, status), TOwnedChild::TTaken::Status);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_FALSE(child.Held());
    EXPECT_EQ(child.EndedDescriptor(), -1);
    EXPECT_TRUE(Reaped(pid));
    // A second take finds nothing held and fails.
    EXPECT_EQ(child.TakeStatus(false, status), TOwnedChild::TTaken::Failed);
}

TEST(OwnedChild, ARunningChildStaysHeldUntilItsStatusIsTaken)
{
    TOwnedChild child;
    ASSERT_EQ(SpawnShell(child, "exec sleep 600"), 0);
    int status = 0;
    EXPECT_FALSE(child.HasEnded());
    // With false, a running child returns Running and stays held.
    EXPECT_EQ(child.TakeStatus(false, status), TOwnedChild::TTaken::Running);
    EXPECT_TRUE(child.Held());
    ::kill(child.Pid(), SIGKILL);
    // Passed true right after the kill and still expected to yield the status.
    ASSERT_EQ(child.TakeStatus(true, status), TOwnedChild::TTaken::Status);
    EXPECT_TRUE(WIFSIGNALED(status));
}

TEST(OwnedChild, AChildLetGoOrDroppedIsReapedWhenItEnds)
{
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped" : "let go");
        pid_t pid = -1;
        {
            TOwnedChild child;
            ASSERT_EQ(SpawnShell(child, "exec sleep 600"), 0);
            pid = child.Pid();
            if (!dropped) {
                child.LetGo();
                EXPECT_FALSE(child.Held());
            }
        }
        ::kill(pid, SIGKILL);
        // The test never reaps the process itself, so it must vanish from the table within 30
        // seconds in both the let-go and the dropped case.
        EXPECT_TRUE(WaitUntil([pid] { return Reaped(pid); }, std::chrono::seconds(30)));
    }
}

TEST(OwnedChild, AMoveHandsTheChildOver)
{
    TOwnedChild first;
    ASSERT_EQ(SpawnShell(first, "exit 3"), 0);
    const pid_t pid = first.Pid();
    TOwnedChild second = std::move(first);
    // The moved-from object no longer holds the child.
    EXPECT_FALSE(first.Held());
    ASSERT_EQ(second.Pid(), pid);
    int status = 0;
    ASSERT_EQ(second.TakeStatus(true, status), TOwnedChild::TTaken::Status);
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(OwnedChild, AProgramThatCannotStartLeavesNothingHeld)
{
    TOwnedChild child;
    char* const argv[] = {const_cast<char*>("missing"), nullptr};
    // A missing program returns ENOENT and leaves no descriptor behind.
    EXPECT_EQ(child.Spawn("/nonexistent/missing", false, nullptr, nullptr, argv, environ), ENOENT);
    EXPECT_FALSE(child.Held());
    EXPECT_EQ(child.EndedDescriptor(), -1);
}

} // namespace
