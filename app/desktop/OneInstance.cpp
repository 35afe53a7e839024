#include "OneInstance.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace {

// A peer that connects and then says nothing is dropped after this long.
constexpr int PeerTimeoutMs = 5000;
constexpr int ConnectTimeoutMs = 1000;
constexpr int ConnectAttempts = 10;
constexpr int MaxPendingPeers = 8;
// Peers served at once; later ones wait in the listening queue.
constexpr size_t MaxServedPeers = 16;
// A peer that does not take the few bytes of the answer at once is not waited for.
constexpr int AnswerTimeoutMs = 100;
constexpr int ReadChunkBytes = 16 * 1024;
// How long the serving thread stops taking connections when it has no descriptor left.
constexpr int AcceptRetryMs = 100;
// How often a start that waits for an ending copy looks at the lock again.
constexpr int LockRetryMs = 50;
// How often a held message's sender hears that it is still held; well within the
// sender's wait for an answer.
constexpr int HeldAnswerIntervalMs = 1000;
// What a byte on the wake pipe asks of the serving thread.
constexpr char WakeToEnd = 1;
constexpr char WakeToAnswerHeld = 2;

QByteArray AnswerFrame(TInstanceMessage::Kind kind)
{
    TInstanceMessage answer;
    answer.kind = kind;
    return EncodeInstanceFrame(answer);
}

// Waits for the running copy's answer. The socket accepts a connection as soon as the
// copy listens, even while that copy is stopped and reads nothing, so only the answer
// proves that the message arrived.
TInstanceAnswer WaitForAnswer(int fd)
{
    QDeadlineTimer deadline(TOneInstance::AcknowledgementTimeoutMs);
    TInstanceFrameReader reader;
    QByteArray bytes;
    while (!deadline.hasExpired()) {
        if (ReadFromLocalSocket(fd, ReadChunkBytes, static_cast<int>(deadline.remainingTime()), bytes) !=
            TLocalRead::Data)
            return TInstanceAnswer::NoAnswer;
        switch (reader.Append(bytes)) {
        case TInstanceFrameReader::State::NeedMore:
            continue;
        case TInstanceFrameReader::State::Refused:
            return TInstanceAnswer::NoAnswer;
        case TInstanceFrameReader::State::Complete:
            break;
        }
        // The running copy answers: taken, ending, or held while its user decides
        // whether it ends, which it repeats while it holds the message.
        do {
            const auto answer = DecodeInstancePayload(reader.payload());
            if (answer && answer->kind == TInstanceMessage::Acknowledgement)
                return TInstanceAnswer::Taken;
            if (answer && answer->kind == TInstanceMessage::Ending)
                return TInstanceAnswer::Ending;
            if (!answer || answer->kind != TInstanceMessage::Waiting)
                return TInstanceAnswer::NoAnswer;
            deadline.setRemainingTime(TOneInstance::AcknowledgementTimeoutMs);
        } while (reader.NextFrame() == TInstanceFrameReader::State::Complete);
        bytes.clear();
    }
    return TInstanceAnswer::NoAnswer;
}

TInstanceAnswer SendFrame(const QString& socketPath, const QByteArray& frame)
{
    for (int attempt = 0; attempt < ConnectAttempts; ++attempt) {
        const TLocalSocketFd socket = ConnectToLocalSocket(socketPath);
        // The running copy may hold the lock a moment before it listens, or have
        // a full queue of connections.
        if (!socket.IsOpen()) {
            QThread::msleep(100);
            continue;
        }
        if (!SendAllWithin(socket.Get(), frame, ConnectTimeoutMs))
            return TInstanceAnswer::NoAnswer;
        return WaitForAnswer(socket.Get());
    }
    return TInstanceAnswer::NoAnswer;
}

// One connected peer: its bytes are gathered until a whole message has come.
struct TInstancePeer {
    explicit TInstancePeer(TLocalSocketFd connected) : socket(std::move(connected)) {}

    TLocalSocketFd socket;
    TInstanceFrameReader reader;
    QDeadlineTimer deadline{PeerTimeoutMs};
    // A message held while the close's question is open, and when its sender next
    // hears that it is still held.
    std::optional<TInstanceMessage> held;
    QDeadlineTimer nextHeldAnswer{QDeadlineTimer::Forever};
};

// The serving thread's loop: takes connections of this user, gathers each peer's
// frame, hands a whole message on and acknowledges it, or answers that the copy is
// ending when the message could not be handed on; anything else, and a peer that
// stays silent, is dropped. It sleeps in poll() until a peer, the listening socket,
// a peer's deadline or the wake descriptor needs it.
class TInstanceServer
{
public:
    TInstanceServer(int listeningFd, int wakeFd, std::function<TMessageFate(const TInstanceMessage&)> deliver,
                    std::atomic<int>& heldCount)
        : m_listeningFd(listeningFd), m_wakeFd(wakeFd), m_deliver(std::move(deliver)), m_heldCount(heldCount)
    {
    }

    void Run()
    {
        std::vector<pollfd> watched;
        for (;;) {
            const bool accepting = m_peers.size() < MaxServedPeers && m_acceptPause.hasExpired();
            watched.assign({{m_wakeFd, POLLIN, 0}, {accepting ? m_listeningFd : -1, POLLIN, 0}});
            for (const TInstancePeer& peer : m_peers)
                watched.push_back({peer.socket.Get(), POLLIN, 0});
            const int ready = ::poll(watched.data(), watched.size(), NextTimeoutMs());
            if (ready < 0 && errno != EINTR)
                return;
            if (watched[0].revents != 0 && WokenToEnd())
                return;
            // Peers first: accepting appends to the list the poll set was made from.
            for (size_t i = 0; ready > 0 && i < m_peers.size(); ++i) {
                if (watched[i + 2].revents != 0)
                    ReadFromPeer(m_peers[i]);
            }
            AnswerHeldPeers(watched[0].revents != 0);
            DropFinishedPeers();
            if (ready > 0 && (watched[1].revents & POLLIN) != 0)
                AcceptConnections();
        }
    }

private:
    int NextTimeoutMs() const
    {
        qint64 timeout = -1;
        const auto earlier = [&timeout](QDeadlineTimer deadline) {
            if (deadline.isForever())
                return;
            const qint64 remaining = std::max<qint64>(deadline.remainingTime(), 0);
            timeout = timeout < 0 ? remaining : std::min(timeout, remaining);
        };
        for (const TInstancePeer& peer : m_peers) {
            earlier(peer.deadline);
            earlier(peer.nextHeldAnswer);
        }
        if (!m_acceptPause.hasExpired())
            earlier(m_acceptPause);
        return static_cast<int>(timeout);
    }

    void AcceptConnections()
    {
        bool outOfResources = false;
        while (m_peers.size() < MaxServedPeers) {
            TLocalSocketFd peer = AcceptLocalConnection(m_listeningFd, outOfResources);
            if (!peer.IsOpen())
                break;
            if (PeerIsCurrentUser(peer.Get()))
                m_peers.emplace_back(std::move(peer));
        }
        // The connection that could not be taken stays queued, so the socket stays
        // readable: polling it again at once would spin until a descriptor is free.
        if (outOfResources)
            m_acceptPause.setRemainingTime(AcceptRetryMs);
    }

    void ReadFromPeer(TInstancePeer& peer)
    {
        QByteArray bytes;
        for (;;) {
            switch (ReadFromLocalSocket(peer.socket.Get(), ReadChunkBytes, 0, bytes)) {
            case TLocalRead::Nothing:
                return;
            case TLocalRead::Closed:
                peer.socket.Close();
                return;
            case TLocalRead::Data:
                break;
            }
            // A sender that says more while its message is held breaks the protocol.
            if (peer.held) {
                peer.socket.Close();
                return;
            }
            switch (peer.reader.Append(bytes)) {
            case TInstanceFrameReader::State::NeedMore:
                continue;
            case TInstanceFrameReader::State::Refused:
                peer.socket.Close();
                return;
            case TInstanceFrameReader::State::Complete:
                TakeMessage(peer);
                return;
            }
        }
    }

    void TakeMessage(TInstancePeer& peer)
    {
        const auto message = DecodeInstancePayload(peer.reader.payload());
        if (message && (message->kind == TInstanceMessage::Parameters ||
                        message->kind == TInstanceMessage::CloseRequest)) {
            peer.held = message;
            Answer(peer);
        } else {
            peer.socket.Close();
        }
    }

    // Queued first, so the answer never promises a message that is not there. A held
    // message keeps its peer open; its sender hears so now and then.
    void Answer(TInstancePeer& peer)
    {
        const TMessageFate fate = m_deliver(*peer.held);
        if (fate == TMessageFate::Held) {
            peer.deadline = QDeadlineTimer(QDeadlineTimer::Forever);
            peer.nextHeldAnswer.setRemainingTime(HeldAnswerIntervalMs);
            if (!SendAllWithin(peer.socket.Get(), AnswerFrame(TInstanceMessage::Waiting), AnswerTimeoutMs))
                peer.socket.Close();
            return;
        }
        SendAllWithin(peer.socket.Get(),
                      AnswerFrame(fate == TMessageFate::Queued ? TInstanceMessage::Acknowledgement
                                                               : TInstanceMessage::Ending),
                      AnswerTimeoutMs);
        peer.socket.Close();
    }

    // Each held message is answered again when the copy has decided (woken), or when
    // its sender is due to hear that it is still held.
    void AnswerHeldPeers(bool woken)
    {
        int held = 0;
        for (TInstancePeer& peer : m_peers) {
            if (!peer.held || !peer.socket.IsOpen())
                continue;
            if (woken || peer.nextHeldAnswer.hasExpired())
                Answer(peer);
            held += peer.socket.IsOpen() ? 1 : 0;
        }
        m_heldCount = held;
    }

    // Drains the wake pipe; true when the thread is to end.
    bool WokenToEnd()
    {
        bool end = false;
        char bytes[64];
        ssize_t count = 0;
        while ((count = ::read(m_wakeFd, bytes, sizeof(bytes))) > 0 || (count < 0 && errno == EINTR)) {
            for (ssize_t i = 0; i < count; ++i)
                end = end || bytes[i] == WakeToEnd;
        }
        // A closed pipe (count 0) ends the thread as well.
        return end || count == 0;
    }

    void DropFinishedPeers()
    {
        std::erase_if(m_peers, [](const TInstancePeer& peer) {
            return !peer.socket.IsOpen() || peer.deadline.hasExpired();
        });
    }

    const int m_listeningFd;
    const int m_wakeFd;
    const std::function<TMessageFate(const TInstanceMessage&)> m_deliver;
    std::atomic<int>& m_heldCount;
    std::vector<TInstancePeer> m_peers;
    QDeadlineTimer m_acceptPause{0};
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
    StopServing();
    m_listening.Close();
    // The lock is still held here, so the socket file is this copy's own.
    QFile::remove(SocketPath());
}

void TOneInstance::StopServing()
{
    if (!m_server.joinable())
        return;
    WakeServer(WakeToEnd);
    m_server.join();
}

void TOneInstance::WakeServer(char reason)
{
    if (!m_wakeWriter.IsOpen())
        return;
    // The pipe does not block: when it is full, the thread has a wake pending already.
    while (::write(m_wakeWriter.Get(), &reason, 1) < 0 && errno == EINTR) {
    }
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
    return ClaimWithin(0);
}

bool TOneInstance::ClaimWithin(int waitMs)
{
    // QLockFile's own wait sleeps ever longer between its tries; an ending copy lets
    // the lock go at a moment nobody announces, and the next start should follow soon.
    const QDeadlineTimer deadline(waitMs);
    while (!m_lock.tryLock(0)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(LockRetryMs, deadline.remainingTime())));
    }
    // We hold the lock, so a socket file left behind belongs to a copy that died.
    QFile::remove(SocketPath());
    m_listening = ListenOnLocalSocket(SocketPath(), MaxPendingPeers, m_listenError);
    if (!m_listening.IsOpen())
        return true;
    int wake[2] = {-1, -1};
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_listenError = QStringLiteral("pipe: ") + QString::fromLocal8Bit(std::strerror(errno));
        m_listening.Close();
        QFile::remove(SocketPath());
        return true;
    }
    m_wakeReader = TLocalSocketFd(wake[0]);
    m_wakeWriter = TLocalSocketFd(wake[1]);
    m_server = std::thread([server = std::make_shared<TInstanceServer>(
                                m_listening.Get(), m_wakeReader.Get(),
                                [this](const TInstanceMessage& message) { return QueueMessage(message); },
                                m_heldCount)] {
        server->Run();
    });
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

TInstanceStart TOneInstance::ClaimOrHandOver(const QStringList& parameters)
{
    if (Claim())
        return TInstanceStart::Run;
    switch (HandOverParameters(parameters)) {
    case TInstanceAnswer::Taken:
        return TInstanceStart::HandedOver;
    case TInstanceAnswer::Ending:
        return ClaimWithin(EndingCopyWaitMs) ? TInstanceStart::Run : TInstanceStart::NoAnswer;
    case TInstanceAnswer::NoAnswer:
        break;
    }
    // The running copy may have ended meanwhile.
    return Claim() ? TInstanceStart::Run : TInstanceStart::NoAnswer;
}

TInstanceAnswer TOneInstance::HandOverParameters(const QStringList& parameters)
{
    return SendParameters(SocketPath(), parameters);
}

TInstanceAnswer TOneInstance::SendParameters(const QString& socketPath, const QStringList& parameters)
{
    TInstanceMessage message;
    message.kind = TInstanceMessage::Parameters;
    message.parameters = parameters;
    return SendFrame(socketPath, EncodeInstanceFrame(message));
}

bool TOneInstance::SendCloseRequest(const QString& socketPath, int message, qint64 wParam, qint64 lParam)
{
    TInstanceMessage request;
    request.kind = TInstanceMessage::CloseRequest;
    request.message = message;
    request.wParam = wParam;
    request.lParam = lParam;
    return SendFrame(socketPath, EncodeInstanceFrame(request)) == TInstanceAnswer::Taken;
}

void TOneInstance::StopTakingMessages()
{
    {
        std::lock_guard<std::mutex> hold(m_endingLock);
        m_ending = true;
        m_holding = false;
    }
    WakeServer(WakeToAnswerHeld);
}

void TOneInstance::HoldMessages()
{
    std::lock_guard<std::mutex> hold(m_endingLock);
    m_holding = !m_ending;
}

void TOneInstance::TakeMessagesAgain()
{
    {
        std::lock_guard<std::mutex> hold(m_endingLock);
        m_holding = false;
    }
    WakeServer(WakeToAnswerHeld);
}

TMessageFate TOneInstance::QueueMessage(const TInstanceMessage& message)
{
    std::lock_guard<std::mutex> hold(m_endingLock);
    if (m_ending)
        return TMessageFate::Refused;
    if (m_holding)
        return TMessageFate::Held;
    // Dropped unrun if this object goes first; it outlives the serving thread.
    QMetaObject::invokeMethod(this, [this, message] { TakeMessage(message); }, Qt::QueuedConnection);
    return TMessageFate::Queued;
}

void TOneInstance::TakeMessage(const TInstanceMessage& message)
{
    if (message.kind == TInstanceMessage::Parameters)
        emit OnInstanceStarted(message.parameters);
    else
        emit OnCloseRequest(message.message, message.wParam, message.lParam);
}
