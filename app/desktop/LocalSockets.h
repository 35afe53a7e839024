#pragma once

// Unix-domain stream sockets on the bare system calls. The single-instance socket is
// needed before the window appears, and the Qt classes for it would load the whole
// network library (with its Kerberos and proxy dependencies) into every start.
// Every descriptor is close-on-exec, so no script started later inherits one.

#include <QByteArray>
#include <QString>

// A socket descriptor that closes itself.
class TLocalSocketFd
{
public:
    TLocalSocketFd() = default;
    explicit TLocalSocketFd(int fd) : m_fd(fd) {}
    TLocalSocketFd(TLocalSocketFd&& other) noexcept : m_fd(other.Release()) {}
    TLocalSocketFd& operator=(TLocalSocketFd&& other) noexcept;
    TLocalSocketFd(const TLocalSocketFd&) = delete;
    TLocalSocketFd& operator=(const TLocalSocketFd&) = delete;
    ~TLocalSocketFd() { Close(); }

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    int Release();
    void Close();

private:
    int m_fd = -1;
};

// A non-blocking socket listening at path, whose file only this user may connect to.
// A file already at path is not replaced: the caller removes one it knows is stale.
// On failure the result is closed and error says why.
TLocalSocketFd ListenOnLocalSocket(const QString& path, int backlog, QString& error);

// The next waiting connection of a listening socket, non-blocking; closed when none
// waits, or when the process or the system has no descriptor or memory left for it:
// then outOfResources is set, and the connection stays queued.
TLocalSocketFd AcceptLocalConnection(int listeningFd, bool& outOfResources);

// A connection to the socket at path, or a closed descriptor when nobody listens
// there or the listener's queue is full. Never waits for the listener.
TLocalSocketFd ConnectToLocalSocket(const QString& path);

// Writes all of bytes within timeoutMs; false on an error, a closed peer or the timeout.
bool SendAllWithin(int fd, const QByteArray& bytes, int timeoutMs);

enum class TLocalRead {
    Data,     // bytes arrived
    Nothing,  // none waits yet (non-blocking) or the wait timed out
    Closed,   // the peer closed its end, or the socket failed
};

// Reads what waits, at most maxBytes, waiting up to timeoutMs for the first byte
// (0: no wait).
TLocalRead ReadFromLocalSocket(int fd, int maxBytes, int timeoutMs, QByteArray& bytes);
