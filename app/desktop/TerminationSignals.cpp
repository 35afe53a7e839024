#include "TerminationSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "KvSupervisingParent.h"

namespace {

// The pipe the window thread reads. Made once and kept for the life of the process: a
// signal may come at any moment.
int g_pipe[2] = {-1, -1};
constexpr int HandledSignals[] = {SIGTERM, SIGHUP, SIGINT};
std::atomic<bool> g_installed{false};

extern "C" void WriteSignalToPipe(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    // Nothing else is safe inside a signal handler; a full pipe just drops the byte.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    TellSupervisingParentTheEndBegins();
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

} // namespace

TTerminationSignals::TTerminationSignals()
{
    if (!OpenPipe(g_pipe))
        return;
    SetHandler(WriteSignalToPipe);
    m_installed = true;
    g_installed = true;
}

TTerminationSignals::~TTerminationSignals()
{
    if (!m_installed)
        return;
    SetHandler(SIG_DFL);
    g_installed = false;
}

bool TTerminationSignals::AnyInstalled()
{
    return g_installed;
}

int TTerminationSignals::EventLoopDescriptor()
{
    return g_pipe[0];
}
