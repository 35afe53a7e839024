#include "KvSupervisingParent.h"

#include "KvDescendantProcesses.h"
#include "KvEndWatch.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <climits>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int PassedOnSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
// How often the parent looks at the program's main thread while its end runs.
constexpr int LookIntervalMilliseconds = 100;

// The program's end of the pipe that tells the parent its end has begun; -1 without
// a parent. Written once before any thread exists.
std::atomic<int> g_endBeginsFd{-1};

sigset_t SupervisedSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGCHLD);
    for (const int signalNumber : PassedOnSignals)
        sigaddset(&signals, signalNumber);
    return signals;
}

TEndWatch::Duration Now()
{
    return std::chrono::steady_clock::now().time_since_epoch();
}

// The program's status, once the parent has taken it.
struct TProgramState {
    pid_t pid = 0;
    bool ended = false;
    int status = 0;
};

// Takes the status of every child that has ended: the program's is kept, the others
// are adopted descendants whose status nobody waits for.
void ReapEndedChildren(TProgramState& program)
{
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, WNOHANG);
        if (ended < 0 && errno == EINTR)
            continue;
        if (ended <= 0)
            return;
        if (ended == program.pid) {
            program.ended = true;
            program.status = status;
        }
    }
}

// A signal the terminal sent to the whole foreground group (Ctrl+C, Ctrl+\, a hang-up)
// comes from the kernel and has reached the program too.
bool SentToTheWholeGroup(const signalfd_siginfo& info)
{
    return info.ssi_code == SI_KERNEL;
}

// Reads what the signal descriptor holds. Returns false when it failed for good.
bool TakeSignals(int signalFd, TProgramState& program, TEndWatch& watch)
{
    signalfd_siginfo info{};
    for (;;) {
        const ssize_t count = ::read(signalFd, &info, sizeof info);
        if (count < 0 && errno == EINTR)
            continue;
        if (count != static_cast<ssize_t>(sizeof info))
            return count < 0 && errno == EAGAIN;
        const int signalNumber = static_cast<int>(info.ssi_signo);
        if (signalNumber == SIGCHLD) {
            ReapEndedChildren(program);
            continue;
        }
        watch.Begin(Now());
        if (!program.ended && !SentToTheWholeGroup(info))
            ::kill(program.pid, signalNumber);
    }
}

// Reads the bytes the program wrote; an end of file (the program is gone or closed
// it) closes the parent's end.
void TakeEndNotice(int& endFd, TEndWatch& watch)
{
    char bytes[64];
    for (;;) {
        const ssize_t count = ::read(endFd, bytes, sizeof bytes);
        if (count < 0 && errno == EINTR)
            continue;
        if (count > 0) {
            watch.Begin(Now());
            continue;
        }
        if (count == 0 || errno != EAGAIN) {
            ::close(endFd);
            endFd = -1;
        }
        return;
    }
}

void LookAtTheEnd(TProgramState& program, TEndWatch& watch, bool& killed)
{
    if (killed || program.ended || !watch.Watching())
        return;
    TThreadSchedule schedule;
    const bool readable = ReadThreadSchedule(program.pid, program.pid, schedule);
    if (watch.Look(Now(), readable, schedule) != TEndWatch::TVerdict::Working) {
        ::kill(program.pid, SIGKILL);
        killed = true;
    }
}

// Waits for the program's end, passing signals on and reaping adopted descendants.
void SuperviseUntilTheProgramEnds(TProgramState& program, int endFd, const TSupervisionLimits& limits)
{
    const sigset_t signals = SupervisedSignals();
    const int signalFd = ::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    TEndWatch watch(std::chrono::milliseconds(limits.stillMilliseconds),
                    std::chrono::milliseconds(limits.capMilliseconds));
    bool killed = false;
    ReapEndedChildren(program);
    while (!program.ended) {
        pollfd watched[2] = {{signalFd, POLLIN, 0}, {endFd, POLLIN, 0}};
        const int ready = ::poll(watched, 2, watch.Watching() ? LookIntervalMilliseconds : -1);
        if (ready < 0 && errno != EINTR)
            break;
        if (signalFd >= 0 && watched[0].revents != 0 && !TakeSignals(signalFd, program, watch))
            break;
        if (endFd >= 0 && watched[1].revents != 0)
            TakeEndNotice(endFd, watch);
        LookAtTheEnd(program, watch, killed);
    }
    if (!program.ended) {
        // Without a signal descriptor the parent can still wait for the program.
        int status = 0;
        while (::waitpid(program.pid, &status, 0) < 0 && errno == EINTR) {
        }
        program.ended = true;
        program.status = status;
    }
    if (endFd >= 0)
        ::close(endFd);
    if (signalFd >= 0)
        ::close(signalFd);
}

// Exits as the program did: with its exit code, or by its signal.
[[noreturn]] void PassOnStatus(int status)
{
    if (WIFSIGNALED(status)) {
        const int signalNumber = WTERMSIG(status);
        // The program wrote its core already, if any.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(signalNumber, &action, nullptr);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signalNumber);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::kill(::getpid(), signalNumber);
        ::_exit(128 + signalNumber);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// The parent's whole life: nothing of the program's own runs here, and it ends
// without the program's static destructors.
[[noreturn]] void Supervise(pid_t program, int endFd, const TSupervisionLimits& limits)
{
    TProgramState state;
    state.pid = program;
    SuperviseUntilTheProgramEnds(state, endFd, limits);
    EndDescendantProcesses(limits.descendantsGraceMilliseconds);
    // What stays (programs opened for the user) goes to init when the parent exits;
    // what ended meanwhile is reaped first.
    TProgramState none;
    ReapEndedChildren(none);
    PassOnStatus(state.status);
}

// The supervisor program beside this program's file; empty when it cannot be told.
std::string SupervisorPath()
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    const std::string program(self, static_cast<size_t>(length));
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash + 1) + SupervisorProgramName;
}

// Becomes the supervisor program, which keeps nothing of this one's libraries; returns
// only when it cannot (the file is missing), with nothing changed.
void BecomeTheSupervisorProgram(pid_t program, int endFd, const TSupervisionLimits& limits)
{
    const std::string path = SupervisorPath();
    if (path.empty() || ::access(path.c_str(), X_OK) != 0)
        return;
    const int flags = ::fcntl(endFd, F_GETFD);
    ::fcntl(endFd, F_SETFD, flags & ~FD_CLOEXEC);
    const std::string arguments[] = {std::to_string(program), std::to_string(endFd),
                                     std::to_string(limits.stillMilliseconds), std::to_string(limits.capMilliseconds),
                                     std::to_string(limits.descendantsGraceMilliseconds)};
    const char* argv[] = {SupervisorProgramName, arguments[0].c_str(), arguments[1].c_str(), arguments[2].c_str(),
                          arguments[3].c_str(), arguments[4].c_str(), nullptr};
    ::execv(path.c_str(), const_cast<char* const*>(argv));
    ::fcntl(endFd, F_SETFD, flags);
}

// A whole number from an argument; false when the text is none.
bool ReadNumber(const char* text, long& number)
{
    char* end = nullptr;
    errno = 0;
    number = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && number >= 0 && number <= INT_MAX;
}

// In the program, right after the fork: it gets the signal mask it started with, and
// SIGTERM when the parent goes.
void BecomeTheProgram(pid_t parent, const sigset_t& startMask, int endFd)
{
    ::sigprocmask(SIG_SETMASK, &startMask, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    g_endBeginsFd = endFd;
    // The parent may have gone before the request above was made.
    if (::getppid() != parent)
        ::kill(::getpid(), SIGTERM);
}

} // namespace

bool RunBelowSupervisingParent(const TSupervisionLimits& limits)
{
    int endPipe[2] = {-1, -1};
    if (::pipe2(endPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    // Orphans are adopted from the first moment, and no signal is lost between the
    // fork and the parent's signal descriptor.
    AdoptOrphanedDescendants();
    const sigset_t signals = SupervisedSignals();
    sigset_t startMask;
    ::sigprocmask(SIG_BLOCK, &signals, &startMask);
    const pid_t parent = ::getpid();
    const pid_t program = ::fork();
    if (program == 0) {
        ::close(endPipe[0]);
        BecomeTheProgram(parent, startMask, endPipe[1]);
        return true;
    }
    if (program < 0) {
        ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
        ::sigprocmask(SIG_SETMASK, &startMask, nullptr);
        ::close(endPipe[0]);
        ::close(endPipe[1]);
        return false;
    }
    ::close(endPipe[1]);
    BecomeTheSupervisorProgram(program, endPipe[0], limits);
    Supervise(program, endPipe[0], limits);
}

int SupervisorMain(int argc, char* argv[])
{
    long numbers[5] = {};
    if (argc != 6)
        return 2;
    for (int i = 0; i < 5; ++i) {
        if (!ReadNumber(argv[i + 1], numbers[i]))
            return 2;
    }
    // The mark came with the environment, from the program this process was.
    AdoptDescendantMarkFromEnvironment();
    TSupervisionLimits limits;
    limits.stillMilliseconds = static_cast<int>(numbers[2]);
    limits.capMilliseconds = static_cast<int>(numbers[3]);
    limits.descendantsGraceMilliseconds = static_cast<int>(numbers[4]);
    Supervise(static_cast<pid_t>(numbers[0]), static_cast<int>(numbers[1]), limits);
}

void TellSupervisingParentTheEndBegins()
{
    const int fd = g_endBeginsFd.load();
    if (fd < 0)
        return;
    const char byte = 'E';
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
}
