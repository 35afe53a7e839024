#include "OneInstance.h"

#include <functional>

#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace {

// A peer that connects and then says nothing is dropped after this long.
constexpr int PeerTimeoutMs = 5000;
constexpr int ConnectTimeoutMs = 1000;
constexpr int ConnectAttempts = 10;
constexpr int MaxPendingPeers = 8;
// The running copy answers from its event loop: a peer that does not take the few
// bytes of the answer at once is not waited for.
constexpr int AnswerTimeoutMs = 100;
constexpr int ReadChunkBytes = 16 * 1024;
// How long the running copy stops taking connections when it has no descriptor left.
constexpr int AcceptRetryMs = 100;

QByteArray AcknowledgementFrame()
{
    TInstanceMessage acknowledgement;
    acknowledgement.kind = TInstanceMessage::Acknowledgement;
    return EncodeInstanceFrame(acknowledgement);
}

// Waits for the running copy's acknowledgement. The socket accepts a connection as
// soon as the copy listens, even while that copy hangs and reads nothing, so only
// the answer proves that the message arrived.
bool WaitForAcknowledgement(int fd)
{
    const QDeadlineTimer deadline(TOneInstance::AcknowledgementTimeoutMs);
    TInstanceFrameReader reader;
    QByteArray bytes;
    while (!deadline.hasExpired()) {
        if (ReadFromLocalSocket(fd, ReadChunkBytes, static_cast<int>(deadline.remainingTime()), bytes) !=
            TLocalRead::Data)
            return false;
        switch (reader.Append(bytes)) {
        case TInstanceFrameReader::State::NeedMore:
            continue;
        case TInstanceFrameReader::State::Refused:
            return false;
        case TInstanceFrameReader::State::Complete: {
            const auto answer = DecodeInstancePayload(reader.payload());
            return answer && answer->kind == TInstanceMessage::Acknowledgement;
        }
        }
    }
    return false;
}

bool SendFrame(const QString& socketPath, const QByteArray& frame)
{
    for (int attempt = 0; attempt < ConnectAttempts; ++attempt) {
        const TLocalSocketFd socket = ConnectToLocalSocket(socketPath);
        // The running copy may hold the lock a moment before it listens, or have
        // a full queue of connections.
        if (!socket.IsOpen()) {
            QThread::msleep(100);
            continue;
        }
        return SendAllWithin(socket.Get(), frame, ConnectTimeoutMs) && WaitForAcknowledgement(socket.Get());
    }
    return false;
}

// One connected peer of the running copy: its bytes are gathered until a whole
// message has come, which is acknowledged and handed on; anything else, and a peer
// that stays silent, is dropped.
class TInstancePeer : public QObject
{
public:
    TInstancePeer(TLocalSocketFd socket, std::function<void(const TInstanceMessage&)> onMessage, QObject* parent)
        : QObject(parent)
        , m_socket(std::move(socket))
        , m_onMessage(std::move(onMessage))
        , m_readable(new QSocketNotifier(m_socket.Get(), QSocketNotifier::Read, this))
    {
        connect(m_readable, &QSocketNotifier::activated, this, &TInstancePeer::ReadWaitingBytes);
        QTimer::singleShot(PeerTimeoutMs, this, &TInstancePeer::Drop);
    }

    // The notifier, a child, would outlive the descriptor that the member closes.
    ~TInstancePeer() override { m_readable->setEnabled(false); }

private:
    void ReadWaitingBytes()
    {
        QByteArray bytes;
        for (;;) {
            switch (ReadFromLocalSocket(m_socket.Get(), ReadChunkBytes, 0, bytes)) {
            case TLocalRead::Nothing:
                return;
            case TLocalRead::Closed:
                Drop();
                return;
            case TLocalRead::Data:
                break;
            }
            switch (m_reader.Append(bytes)) {
            case TInstanceFrameReader::State::NeedMore:
                continue;
            case TInstanceFrameReader::State::Refused:
                Drop();
                return;
            case TInstanceFrameReader::State::Complete:
                TakeMessage();
                return;
            }
        }
    }

    void TakeMessage()
    {
        const auto message = DecodeInstancePayload(m_reader.payload());
        if (!message || message->kind == TInstanceMessage::Acknowledgement) {
            Drop();
            return;
        }
        // Answered and closed before the message is acted on: a close request may
        // end this program before the event loop runs again.
        SendAllWithin(m_socket.Get(), AcknowledgementFrame(), AnswerTimeoutMs);
        const auto onMessage = m_onMessage;
        Drop();
        onMessage(*message);
    }

    void Drop()
    {
        if (!m_socket.IsOpen())
            return;
        // The notifier lets go of the descriptor before it is closed.
        m_readable->setEnabled(false);
        m_socket.Close();
        deleteLater();
    }

    TLocalSocketFd m_socket;
    std::function<void(const TInstanceMessage&)> m_onMessage;
    QSocketNotifier* m_readable;
    TInstanceFrameReader m_reader;
};

} // namespace

bool PeerIsCurrentUser(qintptr socketDescriptor)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof(credentials))
        return false;
    return credentials.uid == ::geteuid();
}

TOneInstance::TOneInstance(const QString& semaphoreAppName, QObject* parent)
    : QObject(parent)
    , SemaphoreAppName(semaphoreAppName)
    , m_lock(LockFilePath())
{
    // Only a lock whose owner process is gone counts as stale.
    m_lock.setStaleLockTime(0);
}

TOneInstance::~TOneInstance()
{
    if (!m_listening.IsOpen())
        return;
    // The lock is still held here, so the socket file is this copy's own.
    m_listenNotifier->setEnabled(false);
    m_listening.Close();
    QFile::remove(SocketPath());
}

QString TOneInstance::RuntimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString TOneInstance::LockFilePath() const
{
    return RuntimeFolder() + QLatin1Char('/') + SemaphoreAppName.toLower() + QStringLiteral("-instance.lock");
}

QString TOneInstance::SocketPath() const
{
    return RuntimeFolder() + QLatin1Char('/') + SemaphoreAppName.toLower() + QStringLiteral("-instance.socket");
}

bool TOneInstance::Claim()
{
    if (!m_lock.tryLock(0))
        return false;
    // We hold the lock, so a socket file left behind belongs to a copy that died.
    QFile::remove(SocketPath());
    m_listening = ListenOnLocalSocket(SocketPath(), MaxPendingPeers, m_listenError);
    if (m_listening.IsOpen()) {
        m_listenNotifier = new QSocketNotifier(m_listening.Get(), QSocketNotifier::Read, this);
        connect(m_listenNotifier, &QSocketNotifier::activated, this, &TOneInstance::AcceptConnections);
    }
    return true;
}

qint64 TOneInstance::LockHolderProcessId() const
{
    qint64 pid = 0;
    QString hostName;
    QString application;
    return m_lock.getLockInfo(&pid, &hostName, &application) ? pid : 0;
}

QString NoAnswerMessage(const QString& productName, qint64 processId)
{
    const QString holder = processId > 0 ? QStringLiteral(" (process %1)").arg(processId) : QString();
    return productName + QStringLiteral(" is already running") + holder +
           QStringLiteral(" but does not answer, so this copy ends. Close or end that copy, then start ") +
           productName + QStringLiteral(" again.");
}

bool TOneInstance::HandOverParameters(const QStringList& parameters)
{
    TInstanceMessage message;
    message.kind = TInstanceMessage::Parameters;
    message.parameters = parameters;
    return SendFrame(SocketPath(), EncodeInstanceFrame(message));
}

bool TOneInstance::SendCloseRequest(const QString& socketPath, int message, qint64 wParam, qint64 lParam)
{
    TInstanceMessage request;
    request.kind = TInstanceMessage::CloseRequest;
    request.message = message;
    request.wParam = wParam;
    request.lParam = lParam;
    return SendFrame(socketPath, EncodeInstanceFrame(request));
}

void TOneInstance::AcceptConnections()
{
    bool outOfResources = false;
    for (TLocalSocketFd peer = AcceptLocalConnection(m_listening.Get(), outOfResources); peer.IsOpen();
         peer = AcceptLocalConnection(m_listening.Get(), outOfResources)) {
        if (!PeerIsCurrentUser(peer.Get()))
            continue;
        new TInstancePeer(std::move(peer), [this](const TInstanceMessage& message) { TakeMessage(message); }, this);
    }
    if (outOfResources)
        PauseAccepting();
}

void TOneInstance::PauseAccepting()
{
    // The connection that could not be taken stays queued, so the socket stays
    // readable: listening on at once would spin the event loop until a descriptor
    // is free again.
    m_listenNotifier->setEnabled(false);
    QTimer::singleShot(AcceptRetryMs, this, [this] {
        if (m_listening.IsOpen())
            m_listenNotifier->setEnabled(true);
    });
}

void TOneInstance::TakeMessage(const TInstanceMessage& message)
{
    if (message.kind == TInstanceMessage::Parameters)
        emit OnInstanceStarted(message.parameters);
    else
        emit OnCloseRequest(message.message, message.wParam, message.lParam);
}
