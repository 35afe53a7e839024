/*
 * Wraps Unix-domain stream sockets in bare system calls: a listener, the connections it accepts
 * and outgoing connections, each opened close-on-exec and non-blocking and owned by
 * TLocalSocketFd. That owner closes its descriptor when it is destroyed or assigned over. Sending
 * and reading retry calls cut short by a signal. They wait in poll() only when the socket would
 * block, and only until one QDeadlineTimer runs out. Addresses come from SocketAddress, which
 * refuses an empty path or one too long for sun_path.
 */
#include "LocalSockets.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>

namespace {

// The zero-filled address already holds the terminating zero, so only the name's bytes are copied;
// with a sun_path of N bytes, a name of N-1 bytes fits and one of N is refused.
std::optional<sockaddr_un> SocketAddress(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name must fit with its terminating zero.
    if (encoded.isEmpty() || encoded.size() >= static_cast<qsizetype>(sizeof(address.sun_path)))
        return std::nullopt;
    std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
    return address;
}

QString SystemError(const char* what)
{
    // Must run straight after the failing call, before anything else can change errno.
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Waits until fd is ready for events; false on the timeout or an error.
bool WaitUntilReady(int fd, short events, QDeadlineTimer deadline)
{
    for (;;) {
        pollfd waiting{fd, events, 0};
        // A forever deadline gives -1, which poll() takes as no limit; an expired one gives 0, so
        // poll() returns at once.
        const int remaining = static_cast<int>(deadline.remainingTime());
        const int ready = ::poll(&waiting, 1, remaining);
        if (ready > 0)
            return true;
        // After EINTR the wait is recomputed from the same deadline, so retries never stretch the
        // total wait.
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

TLocalSocketFd& TLocalSocketFd::operator=(TLocalSocketFd&& other) noexcept
{
    // Without this check, self-assignment would close the very descriptor it then takes.
    if (this != &other) {
        Close();
        m_fd = other.Release();
    }
    return *this;
}

// Hands the descriptor over unclosed and leaves this object closed (-1).
int TLocalSocketFd::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void TLocalSocketFd::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

TLocalSocketFd ListenOnLocalSocket(const QString& path, int backlog, QString& error)
{
    const std::optional<sockaddr_un> address = SocketAddress(path);
    if (!address) {
        error = QStringLiteral("the socket path is too long: ") + path;
        return {};
    }
    // Each early return below closes this descriptor through its destructor.
    TLocalSocketFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.IsOpen()) {
        error = SystemError("socket");
        return {};
    }
    if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
        error = SystemError("bind");
        return {};
    }
    // Connecting needs write access to the file; nobody can connect before listen(),
    // so narrowing it here leaves no moment in which another user could.
    const bool narrowed = ::chmod(address->sun_path, S_IRUSR | S_IWUSR) == 0;
    // On either failure the bound file is unlinked, so no socket file is left that nobody listens
    // on; the error names the call that failed.
    if (!narrowed || ::listen(socket.Get(), backlog) != 0) {
        error = SystemError(narrowed ? "listen" : "chmod");
        ::unlink(address->sun_path);
        return {};
    }
    return socket;
}

TLocalSocketFd AcceptLocalConnection(int listeningFd, bool& outOfResources)
{
    for (;;) {
        const int fd = ::accept4(listeningFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0 || errno != EINTR) {
            // Reads errno before anything else can change it. A plain EAGAIN (no waiting
            // connection) gives a closed result with outOfResources false.
            outOfResources = fd < 0 && (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM);
            return TLocalSocketFd(fd);
        }
    }
}

TLocalSocketFd ConnectToLocalSocket(const QString& path)
{
    const std::optional<sockaddr_un> address = SocketAddress(path);
    if (!address)
        return {};
    // Non-blocking, so a listener whose queue is full fails the attempt at once
    // instead of holding this copy until it accepts.
    TLocalSocketFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.IsOpen())
        return {};
    // Only EINTR is retried; any other failure, EAGAIN from a full queue included, returns a
    // closed descriptor.
    int connected = 0;
    do
        connected = ::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
    while (connected != 0 && errno == EINTR);
    if (connected != 0)
        return {};
    return socket;
}

bool SendAllWithin(int fd, const QByteArray& bytes, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a closed peer fail with EPIPE instead of raising SIGPIPE.
        const ssize_t written =
            ::send(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (written > 0) {
            sent += written;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes, any other error, or a wait that hits the shared deadline ends with
        // false.
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitUntilReady(fd, POLLOUT, deadline))
            continue;
        return false;
    }
    return true;
}

TLocalRead ReadFromLocalSocket(int fd, int maxBytes, int timeoutMs, QByteArray& bytes)
{
    // Sized to maxBytes for recv, then truncated to what arrived or cleared, so bytes never keeps
    // stale content.
    bytes.resize(maxBytes);
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // A return of 0 means the peer closed its end, which falls through to Closed.
        const ssize_t received = ::recv(fd, bytes.data(), static_cast<size_t>(maxBytes), MSG_DONTWAIT);
        if (received > 0) {
            bytes.truncate(received);
            return TLocalRead::Data;
        }
        if (received < 0 && errno == EINTR)
            continue;
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // With timeoutMs 0 poll() is never called, so an empty socket reports Nothing at once.
            if (timeoutMs > 0 && WaitUntilReady(fd, POLLIN, deadline))
                continue;
            bytes.clear();
            return TLocalRead::Nothing;
        }
        bytes.clear();
        return TLocalRead::Closed;
    }
}
