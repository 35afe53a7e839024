#include "OneInstance.h"

#include <memory>
#include <sys/socket.h>
#include <unistd.h>

#include <QLocalServer>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include "InstanceMessages.h"

namespace {

// A peer that connects and then says nothing is dropped after this long.
constexpr int PeerTimeoutMs = 5000;
constexpr int ConnectTimeoutMs = 1000;
constexpr int ConnectAttempts = 10;
constexpr int MaxPendingPeers = 8;

QByteArray AcknowledgementFrame()
{
    TInstanceMessage acknowledgement;
    acknowledgement.kind = TInstanceMessage::Acknowledgement;
    return EncodeInstanceFrame(acknowledgement);
}

// Waits for the running copy's acknowledgement. The socket accepts a connection as
// soon as the copy listens, even while that copy hangs and reads nothing, so only
// the answer proves that the message arrived.
bool WaitForAcknowledgement(QLocalSocket& socket)
{
    QDeadlineTimer deadline(TOneInstance::AcknowledgementTimeoutMs);
    TInstanceFrameReader reader;
    while (!deadline.hasExpired()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
        switch (reader.Append(socket.readAll())) {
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
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        // The running copy may hold the lock a moment before it listens.
        if (!socket.waitForConnected(ConnectTimeoutMs)) {
            QThread::msleep(100);
            continue;
        }
        socket.write(frame);
        while (socket.bytesToWrite() > 0) {
            if (!socket.waitForBytesWritten(ConnectTimeoutMs))
                return false;
        }
        const bool acknowledged = WaitForAcknowledgement(socket);
        socket.abort();
        return acknowledged;
    }
    return false;
}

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
    if (m_server != nullptr)
        m_server->close();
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
    QLocalServer::removeServer(SocketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(MaxPendingPeers);
    connect(m_server, &QLocalServer::newConnection, this, &TOneInstance::AcceptConnections);
    if (!m_server->listen(SocketPath()))
        m_listenError = m_server->errorString();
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
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!PeerIsCurrentUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(MaxInstancePayload + 8);
        auto reader = std::make_shared<TInstanceFrameReader>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader] {
            switch (reader->Append(socket->readAll())) {
            case TInstanceFrameReader::State::NeedMore:
                return;
            case TInstanceFrameReader::State::Refused:
                break;
            case TInstanceFrameReader::State::Complete:
                if (const auto message = DecodeInstancePayload(reader->payload());
                    message && message->kind != TInstanceMessage::Acknowledgement) {
                    // Answered before the message is acted on: a close request may
                    // end this program before the event loop runs again.
                    socket->disconnect(this);
                    socket->write(AcknowledgementFrame());
                    socket->flush();
                    socket->disconnectFromServer();
                    if (message->kind == TInstanceMessage::Parameters)
                        emit OnInstanceStarted(message->parameters);
                    else
                        emit OnCloseRequest(message->message, message->wParam, message->lParam);
                    return;
                }
                break;
            }
            socket->abort();
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(PeerTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
    }
}
