#pragma once

// Keeps one copy of Morvanta running per user. The first copy holds a lock file and
// listens on a local socket in the user's runtime folder (user-only access). A later
// copy finds the lock, hands its command-line parameters over the socket and ends
// before it touches the configuration or the operations log. The same socket takes
// close requests from other programs of the same user.
//
// The socket is served by a thread of its own, so a window thread that is busy for a
// moment (a start-up, a long event) never turns a second start away. That thread
// acknowledges a message once it is queued to the window's thread, where the signals
// below are emitted: the acknowledgement means the message will be acted on as soon as
// that thread is free. A copy whose process is stopped or wedged answers nothing, and
// the second start says so.

#include <thread>

#include <QLockFile>
#include <QObject>
#include <QStringList>

#include "InstanceMessages.h"
#include "LocalSockets.h"

class TOneInstance : public QObject
{
    Q_OBJECT

public:
    // The name picks the lock and socket files, so tests can run their own.
    explicit TOneInstance(const QString& semaphoreAppName, QObject* parent = nullptr);
    ~TOneInstance() override;

    const QString SemaphoreAppName;
    // The running copy comes to the front when another copy was started.
    bool ShowOnNewInstance = true;

    // True when this copy is the one to run (it now holds the lock and listens).
    bool Claim();
    // How long a sender waits for the running copy to acknowledge a message. The
    // socket's own thread answers at once; the margin is for a loaded machine.
    static constexpr int AcknowledgementTimeoutMs = 5000;

    // A copy that could not claim hands its parameters to the running copy.
    // False when the running copy could not be reached or did not acknowledge them
    // in time (it may hang, or be stopped).
    bool HandOverParameters(const QStringList& parameters);
    // The process that holds the lock, as the lock file names it; 0 when unknown.
    qint64 LockHolderProcessId() const;

    QString LockFilePath() const;
    QString SocketPath() const;
    // Why the socket is not listening, or empty.
    QString ListenError() const { return m_listenError; }

    // The user's runtime folder ($XDG_RUNTIME_DIR, or Qt's private fallback).
    static QString RuntimeFolder();
    // Sends one close request to the copy that listens at socketPath; true when that
    // copy acknowledged it.
    static bool SendCloseRequest(const QString& socketPath, int message, qint64 wParam, qint64 lParam);

signals:
    void OnInstanceStarted(const QStringList& parameters);
    void OnCloseRequest(int message, qint64 wParam, qint64 lParam);

private:
    // On the socket's thread: queues the message to this object's thread.
    void QueueMessage(const TInstanceMessage& message);
    void TakeMessage(const TInstanceMessage& message);
    void StopServing();

    QLockFile m_lock;
    TLocalSocketFd m_listening;
    TLocalSocketFd m_wakeReader; // readable when the serving thread is to end
    TLocalSocketFd m_wakeWriter;
    std::thread m_server;
    QString m_listenError;
};

// What a second copy tells the user when the running copy does not answer: which
// process holds the lock, and what to do.
QString NoAnswerMessage(const QString& productName, qint64 processId);

// True when the process at the other end of a connected local socket runs as the
// same user as this one.
bool PeerIsCurrentUser(qintptr socketDescriptor);
