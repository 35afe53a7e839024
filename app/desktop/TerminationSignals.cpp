#include "TerminationSignals.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>

#include "KvDescendantProcesses.h"
#include "KvNoNewProcesses.h"
#include "ProgramEnd.h"

namespace {

// The pipe the window thread reads, and the pipe the watch thread reads. Made once
// and kept for the life of the process: a signal may come at any moment.
int g_pipe[2] = {-1, -1};
int g_watchPipe[2] = {-1, -1};
constexpr int HandledSignals[] = {SIGTERM, SIGHUP, SIGINT};
// The watch thread looks at the window thread this many times per pick-up time while
// a signal waits.
constexpr int ReadingsPerPickUpTime = 20;

// Signals caught and signals the window thread has taken; lock-free atomics are safe
// in a signal handler.
std::atomic<unsigned> g_caught{0};
std::atomic<unsigned> g_taken{0};
std::atomic<bool> g_installed{false};
std::mutex g_takenLock;
std::condition_variable g_takenChanged;
bool g_stopWatching = false;

static_assert(std::atomic<unsigned>::is_always_lock_free);

extern "C" void WriteSignalToPipes(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    g_caught.fetch_add(1);
    // Nothing else is safe inside a signal handler; a full pipe just drops the byte.
    [[maybe_unused]] ssize_t written = ::write(g_pipe[1], &byte, 1);
    written = ::write(g_watchPipe[1], &byte, 1);
    errno = savedErrno;
}

bool OpenPipe(int (&fds)[2])
{
    if (fds[0] >= 0)
        return true;
    return ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0;
}

void SetHandler(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : HandledSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

// Ends the process as the signal would have without a handler; what its scripts left
// running ends first, as at a normal end.
[[noreturn]] void EndAsTheSignalWould(int signalNumber)
{
    ForbidNewProcesses();
    EndDescendantProcesses(ProgramEnd::DescendantsGraceMilliseconds, ProgramEnd::DescendantsSweepMilliseconds);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::kill(::getpid(), signalNumber);
    // The signal may be blocked in another thread that takes it later.
    ::_exit(128 + signalNumber);
}

TWedgedThreadJudge::Duration Now()
{
    return std::chrono::steady_clock::now().time_since_epoch();
}

} // namespace

TWedgedThreadJudge::TWedgedThreadJudge(Duration pickUpTime, Duration wall, Duration processor)
    : m_pickUpTime(pickUpTime), m_startProcessor(processor), m_readings{{wall, processor}}
{
}

bool TWedgedThreadJudge::Wedged(Duration wall, Duration processor)
{
    if (processor - m_startProcessor >= m_pickUpTime)
        return true;
    m_readings.push_back({wall, processor});
    while (m_readings.size() >= 2 && wall - m_readings[1].wall >= m_pickUpTime)
        m_readings.pop_front();
    const TReading& windowStart = m_readings.front();
    return wall - windowStart.wall >= m_pickUpTime &&
           (processor - windowStart.processor) * LeastWorkShare < m_pickUpTime;
}

TTerminationSignals::TTerminationSignals(std::chrono::milliseconds pickUpTime)
{
    if (!OpenPipe(g_pipe) || !OpenPipe(g_watchPipe) ||
        ::pthread_getcpuclockid(::pthread_self(), &m_windowThreadClock) != 0)
        return;
    {
        // Bytes an earlier watcher left behind belong to nobody now.
        char stale = 0;
        while (::read(g_watchPipe[0], &stale, 1) == 1) {
        }
        std::lock_guard<std::mutex> hold(g_takenLock);
        g_stopWatching = false;
        g_taken.store(g_caught.load());
    }
    // The watch thread must not take the signals itself: they reach the handler on
    // whichever thread the system picks, and the handler only writes bytes.
    m_watch = std::thread([this, pickUpTime] { WatchSignals(pickUpTime); });
    SetHandler(WriteSignalToPipes);
    m_installed = true;
    g_installed = true;
}

TTerminationSignals::~TTerminationSignals()
{
    if (!m_installed)
        return;
    SetHandler(SIG_DFL);
    g_installed = false;
    {
        std::lock_guard<std::mutex> hold(g_takenLock);
        g_stopWatching = true;
    }
    g_takenChanged.notify_all();
    const char wake = 0;
    [[maybe_unused]] const ssize_t written = ::write(g_watchPipe[1], &wake, 1);
    m_watch.join();
}

bool TTerminationSignals::AnyInstalled()
{
    return g_installed;
}

int TTerminationSignals::EventLoopDescriptor()
{
    return g_pipe[0];
}

void TTerminationSignals::NoteSignalTaken()
{
    {
        std::lock_guard<std::mutex> hold(g_takenLock);
        g_taken.fetch_add(1);
    }
    g_takenChanged.notify_all();
}

TWedgedThreadJudge::Duration TTerminationSignals::WindowThreadProcessorTime() const
{
    timespec used{};
    ::clock_gettime(m_windowThreadClock, &used);
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

void TTerminationSignals::WatchSignals(std::chrono::milliseconds pickUpTime)
{
    for (;;) {
        pollfd watched{g_watchPipe[0], POLLIN, 0};
        if (::poll(&watched, 1, -1) < 0 && errno != EINTR)
            return;
        char byte = 0;
        while (::read(g_watchPipe[0], &byte, 1) == 1) {
            if (byte == 0)
                continue;
            if (!WaitUntilTaken(g_caught.load(), pickUpTime))
                EndAsTheSignalWould(static_cast<unsigned char>(byte));
        }
        std::lock_guard<std::mutex> hold(g_takenLock);
        if (g_stopWatching)
            return;
    }
}

// True once the window thread has taken every signal caught so far, or the watch is
// to stop; false when that thread is wedged.
bool TTerminationSignals::WaitUntilTaken(unsigned caught, std::chrono::milliseconds pickUpTime)
{
    TWedgedThreadJudge judge(pickUpTime, Now(), WindowThreadProcessorTime());
    const auto interval = pickUpTime / ReadingsPerPickUpTime;
    std::unique_lock<std::mutex> hold(g_takenLock);
    for (;;) {
        if (g_takenChanged.wait_for(hold, interval,
                                    [caught] { return g_stopWatching || g_taken.load() >= caught; }))
            return true;
        if (judge.Wedged(Now(), WindowThreadProcessorTime()))
            return false;
    }
}
