#pragma once

// Keeps one copy of Morvanta running per user. The first copy holds a lock file and
// listens on a local socket in the user's runtime folder (user-only access). A later
// copy finds the lock, hands its command-line parameters over the socket and ends
// before it touches the configuration or the operations log. The same socket takes
// close requests from other programs of the same user.

#include <QLockFile>
#include <QObject>
#include <QStringList>

#include "InstanceMessages.h"
#include "LocalSockets.h"

class QSocketNotifier;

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
    // How long a sender waits for the running copy to acknowledge a message.
    static constexpr int AcknowledgementTimeoutMs = 3000;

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
    void AcceptConnections();
    void PauseAccepting();
    void TakeMessage(const TInstanceMessage& message);

    QLockFile m_lock;
    TLocalSocketFd m_listening;
    QSocketNotifier* m_listenNotifier = nullptr;
    QString m_listenError;
};

// What a second copy tells the user when the running copy does not answer: which
// process holds the lock, and what to do.
QString NoAnswerMessage(const QString& productName, qint64 processId);

// True when the process at the other end of a connected local socket runs as the
// same user as this one.
bool PeerIsCurrentUser(qintptr socketDescriptor);
