// The reaper of adopted orphans takes the ended ones and no child that anyone else
// waits for: the program's own (the process engine's run, the opener), the children of
// other threads (embedded scripts start theirs on the interpreter's thread).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProgram.h"
#include "KvDescendantProcesses.h"
#include "KvOrphanReaper.h"
#include "KvOwnChildren.h"
#include "KvShellOpening.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "Tovapprunner.h"

extern char** environ;

namespace {

// Starts "sh -c script"; its output, when a pipe end is given, goes there.
pid_t StartShell(const std::string& script, int outputFd = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs "sh -c script", waits for it and returns the number it printed: the process id
// of what it left in the background.
pid_t BackgroundOf(const std::string& script)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const pid_t shell = StartShell(script, fds[1]);
    ::close(fds[1]);
    std::string printed;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1)
        printed += c;
    ::close(fds[0]);
    ::waitpid(shell, nullptr, 0);
    return static_cast<pid_t>(std::atol(printed.c_str()));
}

// The exit code waitpid reports; -1 when it reports none (the child was reaped by
// someone else).
int WaitForExitCode(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The children of this process that have ended and wait to be reaped.
std::vector<pid_t> ZombieChildren()
{
    std::vector<pid_t> zombies;
    DIR* folder = ::opendir("/proc");
    while (const dirent* item = folder != nullptr ? ::readdir(folder) : nullptr) {
        const pid_t pid = static_cast<pid_t>(std::atol(item->d_name));
        const std::vector<std::string> fields = pid > 0 ? ProcessStatFields(pid) : std::vector<std::string>();
        if (fields.size() > 1 && fields[1] == std::to_string(::getpid()) && fields[0] == "Z")
            zombies.push_back(pid);
    }
    if (folder != nullptr)
        ::closedir(folder);
    return zombies;
}

bool WaitForZombie(pid_t pid)
{
    return WaitUntil(
        [pid] {
            const std::vector<std::string> fields = ProcessStatFields(pid);
            return !fields.empty() && fields[0] == "Z";
        },
        std::chrono::seconds(60));
}

// Ends a process the test leaves running, also when the test stops early.
struct KilledAtTheEnd {
    pid_t pid;
    ~KilledAtTheEnd() { KillLeftover(pid); }
};

// A thread that starts a child and waits for it only when told to, so the child can
// end (and be looked at by the reaper) while its thread still lives.
class ThreadWithChild
{
public:
    explicit ThreadWithChild(const std::string& script)
        : m_thread([this, script] {
            const pid_t child = StartShell(script);
            std::unique_lock<std::mutex> hold(m_lock);
            m_child = child;
            m_changed.notify_all();
            m_changed.wait(hold, [this] { return m_collect; });
            m_exitCode = WaitForExitCode(child);
        })
    {
    }
    ~ThreadWithChild() { ExitCode(); }

    pid_t Child()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [this] { return m_child != 0; });
        return m_child;
    }

    // Lets the thread wait for its child, and returns what it got.
    int ExitCode()
    {
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            m_collect = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_exitCode;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    pid_t m_child = 0;
    bool m_collect = false;
    int m_exitCode = -1;
    std::thread m_thread;
};

} // namespace

// One pass takes the ended orphans and the ended children of a thread that has gone
// (nobody can wait for them through it), and leaves an orphan that still runs, an
// ended child of the program's own and an ended child of a live thread to their waits.
TEST(OrphanReaper, TakesOnlyEndedChildrenThatNobodyWaitsFor)
{
    ASSERT_TRUE(AdoptOrphanedDescendants());
    const pid_t endedOrphan = BackgroundOf("exit 7 >/dev/null & echo $!");
    const pid_t runningOrphan = BackgroundOf("sleep 100000 >/dev/null 2>&1 & echo $!");
    KilledAtTheEnd leftover{runningOrphan};
    pid_t own = 0;
    {
        TOwnChildStart start;
        own = StartShell("exit 3");
        start.Add(own);
    }
    ThreadWithChild liveThread("exit 3");
    pid_t ofEndedThread = 0;
    std::thread([&ofEndedThread] { ofEndedThread = StartShell("exit 3"); }).join();
    for (const pid_t pid : {endedOrphan, own, liveThread.Child(), ofEndedThread})
        ASSERT_TRUE(WaitForZombie(pid)) << pid;

    EXPECT_EQ(ReapEndedOrphans(), 2);
    EXPECT_TRUE(WaitForProcessReaped(endedOrphan, std::chrono::seconds(0)));
    EXPECT_TRUE(WaitForProcessReaped(ofEndedThread, std::chrono::seconds(0)));
    EXPECT_FALSE(ProcessEnded(runningOrphan));
    EXPECT_EQ(WaitForExitCode(own), 3);
    ForgetOwnChild(own);
    EXPECT_EQ(liveThread.ExitCode(), 3);

    KillLeftover(runningOrphan);
    ASSERT_TRUE(WaitForZombie(runningOrphan));
    EXPECT_EQ(ReapEndedOrphans(), 1);
    leftover.pid = 0;
}

// A forgotten child is one no longer waited for: the reaper takes it.
TEST(OrphanReaper, ForgottenChildIsReaped)
{
    pid_t child = 0;
    {
        TOwnChildStart start;
        child = StartShell("exit 3");
        start.Add(child);
        start.Add(child); // listed twice (a number given again): forgotten twice
    }
    ASSERT_TRUE(WaitForZombie(child));
    ForgetOwnChild(child);
    EXPECT_EQ(ReapEndedOrphans(), 0);
    ForgetOwnChild(child);
    EXPECT_EQ(ReapEndedOrphans(), 1);
}

// The process engine's run and the desktop's opener keep their children's exit codes
// when the reaper passes after the child has ended and before they collect it.
TEST(OrphanReaper, OwnChildrenKeepTheirExitCodes)
{
    ASSERT_TRUE(AdoptOrphanedDescendants());
    TovAppRunner engine;
    engine.SetAppName("/bin/sh");
    engine.SetComlineArgs("-c \"sleep 0.2 >/dev/null 2>&1 & exit 3\"");
    ASSERT_TRUE(engine.SpawnProcess()) << engine.TakeErrorText();
    const pid_t run = static_cast<pid_t>(engine.ProcessId());
    ASSERT_TRUE(WaitForZombie(run));
    ReapEndedOrphans();
    engine.PollLoop();
    engine.StopProcess(true, -1);
    EXPECT_EQ(engine.ExitCode(), 3u);
    EXPECT_EQ(engine.TakeErrorText(), "");

    TempFolder folder;
    ScopedEnvironment environment;
    ::chmod(folder.write("bin/xdg-open", "#!/bin/sh\nexit 3\n").c_str(), 0700);
    environment.set("PATH", folder.file("bin") + ":/usr/bin:/bin");
    TShellOpening opening("/tmp/x.html");
    ASSERT_TRUE(opening.Started()) << opening.StartError();
    pollfd ended{opening.EndedDescriptor(), POLLIN, 0};
    ASSERT_EQ(::poll(&ended, 1, 60000), 1);
    ReapEndedOrphans();
    ASSERT_TRUE(opening.Collect());
    EXPECT_EQ(opening.FailureReason(), "xdg-open ended with exit code 3");

    // Nothing of theirs is left for the reaper once they have collected.
    EXPECT_TRUE(WaitUntil([] { return ReapEndedOrphans() >= 0 && ZombieChildren().empty(); },
                          std::chrono::seconds(60)));
}

// 200 shells that each leave a short sleep behind, waited for by the thread that
// started them: each shell's exit code arrives, and once the sleeps have ended no
// zombie is left, with the reaper on its own thread.
TEST(OrphanReaper, ManyShortBackgroundProcessesLeaveNoZombie)
{
    ASSERT_TRUE(AdoptOrphanedDescendants());
    const TOrphanReaper reaper;
    ASSERT_TRUE(reaper.Running());
    std::atomic<int> wrongExits{0};
    std::thread([&wrongExits] {
        for (int i = 0; i < 200; ++i) {
            if (WaitForExitCode(StartShell("sleep 0.3 >/dev/null & exit 3")) != 3)
                ++wrongExits;
        }
    }).join();
    EXPECT_EQ(wrongExits.load(), 0);
    EXPECT_TRUE(WaitUntil([] { return ZombieChildren().empty(); }, std::chrono::seconds(60)))
        << ZombieChildren().size() << " zombies";
}
