// The supervising parent, with a stand-in program: a forked copy of the test whose
// "program" part is a function. The test is the parent's own parent, so it sees the
// status the parent exits with.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ChildProgram.h"
#include "KvDescendantProcesses.h"
#include "KvEndWatch.h"
#include "KvSupervisingParent.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// A parent with its program, started from the test.
struct Supervised {
    pid_t parent = -1;
    int fromProgram = -1; // what the program writes for the test

    // The program's one line of news, or empty when the pipe closed first.
    std::string ReadLine() const
    {
        std::string line;
        char c = 0;
        while (::read(fromProgram, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

    // The parent's status, waited for generously.
    int Wait() const
    {
        int status = -1;
        const bool ended = WaitUntil([&] { return ::waitpid(parent, &status, WNOHANG) == parent; }, 120s);
        if (!ended) {
            ::kill(parent, SIGKILL);
            ::waitpid(parent, &status, 0);
        }
        ::close(fromProgram);
        return ended ? status : -1;
    }

    // The program: the parent's one child that is not a zombie it is about to reap.
    pid_t Program() const
    {
        const std::vector<std::string> fields = ProcessStatFields(parent);
        std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
        pid_t first = -1;
        children >> first;
        return first;
    }
};

// Writes one line to the test.
void Tell(int fd, const std::string& line)
{
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
}

// Starts the parent and its program. prepare runs in the would-be parent first (a
// terminal of its own, say); program returns the program's exit code.
Supervised StartSupervised(const std::function<int(int toTest)>& program, TSupervisionLimits limits = {},
                           const std::function<void()>& prepare = {})
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    const pid_t parent = ::fork();
    if (parent == 0) {
        ::close(fds[0]);
        if (prepare)
            prepare();
        MarkDescendantProcesses();
        if (!RunBelowSupervisingParent(limits))
            ::_exit(120);
        ::_exit(program(fds[1]));
    }
    ::close(fds[1]);
    return {parent, fds[0]};
}

// Waits in the program until a signal in the set comes; false when none came in time.
bool AwaitSignal(const std::vector<int>& numbers, siginfo_t& info, std::chrono::seconds limit)
{
    sigset_t set;
    sigemptyset(&set);
    for (const int number : numbers)
        sigaddset(&set, number);
    const timespec wait{static_cast<time_t>(limit.count()), 0};
    return ::sigtimedwait(&set, &info, &wait) > 0;
}

void BlockSignals(const std::vector<int>& numbers)
{
    sigset_t set;
    sigemptyset(&set);
    for (const int number : numbers)
        sigaddset(&set, number);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

pid_t SpawnShell(const std::string& script, bool ownSession = false, char* const* environment = environ)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownSession)
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", nullptr, &attributes, const_cast<char**>(argv), environment) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// The live processes whose parent is pid, and those of them that are zombies.
std::vector<pid_t> ChildrenOf(pid_t pid, bool zombiesOnly = false)
{
    std::vector<pid_t> found;
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t child = 0; children >> child;) {
        const std::vector<std::string> fields = ProcessStatFields(child);
        if (!zombiesOnly || (!fields.empty() && fields[0] == "Z"))
            found.push_back(child);
    }
    return found;
}

} // namespace

// The program's exit code, and its death by a signal, are what the parent exits with.
TEST(SupervisingParent, PassesTheProgramsStatusOn)
{
    struct Case {
        const char* name;
        std::function<int(int)> program;
        bool bySignal;
        int value;
    };
    const std::vector<Case> cases = {
        {"exit code", [](int) { return 7; }, false, 7},
        {"exit code 0", [](int) { return 0; }, false, 0},
        {"death by SIGUSR1", [](int) { ::raise(SIGUSR1); return 0; }, true, SIGUSR1},
        {"death by SIGKILL", [](int) { ::raise(SIGKILL); return 0; }, true, SIGKILL},
    };
    for (const Case& c : cases) {
        const int status = StartSupervised(c.program).Wait();
        if (c.bySignal)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.value) << c.name << ": " << status;
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.value) << c.name << ": " << status;
    }
}

// SIGTERM, SIGHUP and SIGQUIT sent to the parent reach the program from the parent.
// Ctrl+C in the terminal reaches the whole group: the program has it from the
// terminal, and the parent does not send it again.
TEST(SupervisingParent, PassesSignalsOnOnce)
{
    for (const int number : {SIGTERM, SIGHUP, SIGQUIT}) {
        const Supervised run = StartSupervised([number](int toTest) {
            BlockSignals({number});
            Tell(toTest, "ready");
            siginfo_t info{};
            if (!AwaitSignal({number}, info, 60s))
                return 1;
            return info.si_code == SI_USER && info.si_pid == ::getppid() ? 0 : 2;
        });
        ASSERT_EQ(run.ReadLine(), "ready");
        ::kill(run.parent, number);
        const int status = run.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << number << ": " << status;
    }

    int terminal = -1;
    int follower = -1;
    ASSERT_EQ(::openpty(&terminal, &follower, nullptr, nullptr, nullptr), 0);
    const Supervised run = StartSupervised(
        [](int toTest) {
            BlockSignals({SIGINT});
            Tell(toTest, "ready");
            siginfo_t info{};
            if (!AwaitSignal({SIGINT}, info, 60s))
                return 1;
            const bool fromTerminal = info.si_code == SI_KERNEL;
            // A copy from the parent would come right after.
            const bool again = AwaitSignal({SIGINT}, info, 2s);
            return fromTerminal && !again ? 0 : 3;
        },
        {},
        [follower] {
            // The terminal of a session of its own, whose foreground group holds the
            // parent and the program.
            ::setsid();
            ::ioctl(follower, TIOCSCTTY, 0);
        });
    ::close(follower);
    ASSERT_EQ(run.ReadLine(), "ready");
    const char interrupt = 0x03;
    ASSERT_EQ(::write(terminal, &interrupt, 1), 1);
    const int status = run.Wait();
    ::close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Background processes whose shell has ended become the parent's, and the parent
// reaps each as it ends: none stays a zombie. A child the program waits for keeps its
// status, also when the thread that started it has ended.
TEST(SupervisingParent, ReapsWhatItAdoptsAndLeavesTheProgramsChildrenAlone)
{
    const Supervised run = StartSupervised([](int toTest) {
        for (int i = 0; i < 200; ++i) {
            const pid_t shell = SpawnShell("sleep 0.3 >/dev/null 2>&1 & exit 3");
            int status = 0;
            if (shell < 0 || ::waitpid(shell, &status, 0) != shell || !WIFEXITED(status) || WEXITSTATUS(status) != 3)
                return 1;
        }
        pid_t fromThread = -1;
        std::thread([&fromThread] { fromThread = SpawnShell("sleep 1; exit 4"); }).join();
        int status = 0;
        if (::waitpid(fromThread, &status, 0) != fromThread || !WIFEXITED(status) || WEXITSTATUS(status) != 4)
            return 2;
        Tell(toTest, "ready");
        BlockSignals({SIGTERM});
        siginfo_t info{};
        return AwaitSignal({SIGTERM}, info, 120s) ? 0 : 5;
    });
    ASSERT_EQ(run.ReadLine(), "ready");
    const pid_t program = run.Program();
    EXPECT_TRUE(WaitUntil([&] { return ChildrenOf(run.parent) == std::vector<pid_t>{program}; }, 60s))
        << ChildrenOf(run.parent).size() << " children, " << ChildrenOf(run.parent, true).size() << " zombies";
    ::kill(run.parent, SIGTERM);
    const int status = run.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Shells that ignore SIGTERM and start background processes without a pause, some in
// sessions of their own, are all gone once the parent has exited; a program opened
// for the user (a session of its own, without the mark) stays.
TEST(SupervisingParent, NothingOfTheProgramOutlivesItButWhatItOpened)
{
    const std::string token = "MV_SWEEP_TOKEN=sweep-" + std::to_string(::getpid());
    int opened = -1;
    int openedPipe[2];
    ASSERT_EQ(::pipe(openedPipe), 0);
    const Supervised run = StartSupervised([&token, &openedPipe](int toTest) {
        ::setenv("MV_SWEEP_TOKEN", token.substr(token.find('=') + 1).c_str(), 1);
        for (int i = 0; i < 6; ++i)
            SpawnShell("trap '' TERM; while :; do sleep 1003 & done", i % 2 == 1);
        std::vector<char*> unmarked = EnvironmentWithoutMark();
        const pid_t user = SpawnShell("exec sleep 1004", true, unmarked.data());
        [[maybe_unused]] const ssize_t written = ::write(openedPipe[1], &user, sizeof user);
        Tell(toTest, "ready");
        // The shells start what they can meanwhile; however many, all go.
        std::this_thread::sleep_for(300ms);
        return 0;
    });
    ::close(openedPipe[1]);
    ASSERT_EQ(::read(openedPipe[0], &opened, sizeof opened), static_cast<ssize_t>(sizeof opened));
    ::close(openedPipe[0]);
    ASSERT_EQ(run.ReadLine(), "ready");
    const int status = run.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::vector<pid_t> left;
    const auto others = [&] {
        left = ProcessesCarrying(token);
        left.erase(std::remove(left.begin(), left.end(), opened), left.end());
        return left;
    };
    EXPECT_TRUE(WaitUntil([&] { return others().empty(); }, 60s)) << left.size() << " processes outlived the program";
    for (const pid_t pid : left)
        KillLeftover(pid);
    EXPECT_FALSE(ProcessEnded(opened));
    KillLeftover(opened);
}

namespace {

// Works on the processor until the time is up.
void Spin(std::chrono::milliseconds time)
{
    const auto until = std::chrono::steady_clock::now() + time;
    std::atomic<unsigned long> work{0};
    while (std::chrono::steady_clock::now() < until)
        work.fetch_add(1);
}

// Waits for nothing, for good.
[[noreturn]] void BlockForever()
{
    for (;;)
        ::poll(nullptr, 0, -1);
}

// Keeps one processor busy at the program's own priority and pins the program to it,
// at the lowest priority: the program then mostly waits for the processor.
void StarveOnOneProcessor()
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    ::sched_setaffinity(0, sizeof one, &one);
    SpawnShell("while :; do :; done");
    ::setpriority(PRIO_PROCESS, 0, 19);
}

} // namespace

// From the first terminating signal, or from the program's word that its end has
// begun, the parent watches the program's main thread. One that neither runs nor waits
// for a processor for the still limit is killed; so is one that is still at it at the
// cap. One that works, however little processor time it gets, ends as it would; and
// before its end begins, a program is never judged.
TEST(SupervisingParent, EndsAnEndThatNeverEndsAndNoOtherOne)
{
    struct Case {
        const char* name;
        bool signalled;              // the test sends SIGTERM to the parent
        std::function<void()> end;   // the program's end after the signal or its word
        bool killed;
    };
    const std::vector<Case> cases = {
        {"blocked after taking the signal", true, [] { BlockForever(); }, true},
        {"blocked after saying its end began", false, [] { TellSupervisingParentTheEndBegins(); BlockForever(); }, true},
        {"spinning past the cap", true, [] { Spin(600s); }, true},
        {"working for a while", true, [] { Spin(3s); }, false},
        {"starved of processor time", true, [] { StarveOnOneProcessor(); Spin(3s); }, false},
        {"idle before its end", false, [] { std::this_thread::sleep_for(3s); }, false},
    };
    TSupervisionLimits limits;
    limits.stillMilliseconds = 1000;
    limits.capMilliseconds = 10000;
    for (const Case& c : cases) {
        const std::string token = "MV_WATCH_TOKEN=watch-" + std::to_string(::getpid());
        const Supervised run = StartSupervised(
            [&c, &token](int toTest) {
                ::setenv("MV_WATCH_TOKEN", token.substr(token.find('=') + 1).c_str(), 1);
                SpawnShell("exec sleep 1005");
                BlockSignals({SIGTERM});
                Tell(toTest, "ready");
                siginfo_t info{};
                if (c.signalled && !AwaitSignal({SIGTERM}, info, 120s))
                    return 1;
                c.end();
                return 0;
            },
            limits);
        ASSERT_EQ(run.ReadLine(), "ready") << c.name;
        if (c.signalled)
            ::kill(run.parent, SIGTERM);
        const int status = run.Wait();
        if (c.killed)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << c.name << ": " << status;
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << ": " << status;
        std::vector<pid_t> left;
        EXPECT_TRUE(WaitUntil([&] { return (left = ProcessesCarrying(token)).empty(); }, 60s)) << c.name;
        for (const pid_t pid : left)
            KillLeftover(pid);
    }
}

// The watch's rule on its own: progress is time run or time waited for a processor.
TEST(EndWatch, TellsAWedgedEndFromASlowOne)
{
    using TVerdict = TEndWatch::TVerdict;
    struct Look {
        int atMilliseconds;
        bool readable;
        unsigned long long run;
        unsigned long long wait;
        bool runnable;
        TVerdict verdict;
    };
    struct Case {
        const char* name;
        std::vector<Look> looks;
    };
    const std::vector<Case> cases = {
        {"sleeps from the begin",
         {{0, true, 100, 100, false, TVerdict::Working}, {4900, true, 100, 100, false, TVerdict::Working},
          {5000, true, 100, 100, false, TVerdict::Wedged}}},
        {"its waits for a processor grow",
         {{0, true, 100, 100, false, TVerdict::Working}, {3000, true, 100, 900, false, TVerdict::Working},
          {7000, true, 100, 1800, false, TVerdict::Working}}},
        {"waits for a processor, counted only later",
         {{0, true, 100, 100, true, TVerdict::Working}, {5000, true, 100, 100, true, TVerdict::Working},
          {9000, true, 100, 100, true, TVerdict::Working}}},
        {"works, then sleeps",
         {{0, true, 1, 1, false, TVerdict::Working}, {3000, true, 2, 1, false, TVerdict::Working},
          {7900, true, 2, 1, false, TVerdict::Working}, {8000, true, 2, 1, false, TVerdict::Wedged}}},
        {"gone from /proc", {{0, false, 0, 0, false, TVerdict::Working}, {5000, false, 0, 0, false, TVerdict::Wedged}}},
        {"works to the cap",
         {{0, true, 1, 0, true, TVerdict::Working}, {30000, true, 2, 0, true, TVerdict::Working},
          {59999, true, 3, 0, true, TVerdict::Working}, {60000, true, 4, 0, true, TVerdict::OverCap}}},
    };
    for (const Case& c : cases) {
        TEndWatch watch;
        EXPECT_EQ(watch.Look(std::chrono::milliseconds(0), true, {}), TVerdict::Working) << c.name;
        watch.Begin(std::chrono::milliseconds(0));
        // A second signal does not restart the watch.
        watch.Begin(std::chrono::milliseconds(2000));
        for (const Look& look : c.looks)
            EXPECT_EQ(watch.Look(std::chrono::milliseconds(look.atMilliseconds), look.readable,
                                 {look.run, look.wait, look.runnable}),
                      look.verdict)
                << c.name << " at " << look.atMilliseconds;
    }
}
