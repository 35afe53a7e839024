#include "SessionEndSignals.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "KvDescendantProcesses.h"
#include "KvNoNewProcesses.h"
#include "ProgramEnd.h"

namespace {

// The pipe the event loop reads, and the pipe the watch thread reads.
int g_pipe[2] = {-1, -1};
int g_watchPipe[2] = {-1, -1};
constexpr int HandledSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Signals caught and signals the user-interface thread has taken; lock-free atomics
// are safe in a signal handler.
std::atomic<unsigned> g_caught{0};
std::atomic<unsigned> g_taken{0};
std::mutex g_takenLock;
std::condition_variable g_takenChanged;
bool g_stopWatching = false;

static_assert(std::atomic<unsigned>::is_always_lock_free);

extern "C" void WriteSignalToPipe(int signalNumber)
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

} // namespace

TSessionEndSignals::TSessionEndSignals(QObject* parent, std::chrono::milliseconds pickUpTime)
    : QObject(parent)
{
    if (!OpenPipe(g_pipe) || !OpenPipe(g_watchPipe))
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
    SetHandler(WriteSignalToPipe);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TSessionEndSignals::ReadPipe);
}

TSessionEndSignals::~TSessionEndSignals()
{
    SetHandler(SIG_DFL);
    {
        std::lock_guard<std::mutex> hold(g_takenLock);
        g_stopWatching = true;
    }
    g_takenChanged.notify_all();
    const char wake = 0;
    [[maybe_unused]] const ssize_t written = ::write(g_watchPipe[1], &wake, 1);
    if (m_watch.joinable())
        m_watch.join();
}

void TSessionEndSignals::ReadPipe()
{
    char byte = 0;
    while (::read(g_pipe[0], &byte, 1) == 1) {
        {
            std::lock_guard<std::mutex> hold(g_takenLock);
            g_taken.fetch_add(1);
        }
        g_takenChanged.notify_all();
        emit SessionEnding(static_cast<unsigned char>(byte));
    }
}

void TSessionEndSignals::WatchSignals(std::chrono::milliseconds pickUpTime)
{
    for (;;) {
        pollfd watched{g_watchPipe[0], POLLIN, 0};
        if (::poll(&watched, 1, -1) < 0 && errno != EINTR)
            return;
        char byte = 0;
        while (::read(g_watchPipe[0], &byte, 1) == 1) {
            std::unique_lock<std::mutex> hold(g_takenLock);
            if (g_stopWatching)
                return;
            if (byte == 0)
                continue;
            const unsigned caught = g_caught.load();
            const bool taken = g_takenChanged.wait_for(hold, pickUpTime, [caught] {
                return g_stopWatching || g_taken.load() >= caught;
            });
            if (g_stopWatching)
                return;
            if (!taken)
                EndAsTheSignalWould(static_cast<unsigned char>(byte));
        }
    }
}
