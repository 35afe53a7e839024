/*
 * Turns SIGTERM and SIGHUP into the SessionEnding Qt signal. The handler only writes the signal
 * number as one byte into a process-wide pipe, which is opened once. A socket notifier on the
 * pipe's read end then calls ReadPipe on the object's thread. The destructor puts both signals
 * back to their default action.
 */
#include "SessionEndSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace {

int g_pipe[2] = {-1, -1};
constexpr int HandledSignals[] = {SIGTERM, SIGHUP};

extern "C" void WriteSignalToPipe(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    // Nothing else is safe inside a signal handler; a full pipe just drops the byte.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

bool OpenPipe()
{
    if (g_pipe[0] >= 0)
        return true;
    // Non-blocking, so that neither the handler's write nor ReadPipe's loop can block;
    // close-on-exec keeps the pipe out of started programs.
    return ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

} // namespace

TSessionEndSignals::TSessionEndSignals(QObject* parent)
    : QObject(parent)
{
    if (!OpenPipe())
        return;
    struct sigaction action {};
    action.sa_handler = WriteSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : HandledSignals) {
        // On a failure the notifier stays null, so IsInstalled reports false.
        if (::sigaction(signalNumber, &action, nullptr) != 0)
            return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TSessionEndSignals::ReadPipe);
}

TSessionEndSignals::~TSessionEndSignals()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : HandledSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

void TSessionEndSignals::ReadPipe()
{
    char byte = 0;
    // Drains every waiting byte and emits once per signal received.
    while (::read(g_pipe[0], &byte, 1) == 1)
        emit SessionEnding(static_cast<unsigned char>(byte));
}
