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
//
// Once a copy's end has begun it takes no message: it answers that it is ending, so a
// second start is never acknowledged by a copy that is going. That start waits for the
// ending copy to go and then runs as the only copy. While the close's question is open
// the end is not decided yet: a message is held, unanswered but for a word now and then
// that it is held, until the user has answered; then it is taken, or told that this
// copy is ending.

#include <atomic>
#include <mutex>
#include <thread>

#include <QLockFile>
#include <QObject>
#include <QStringList>

#include "InstanceMessages.h"
#include "LocalSockets.h"

// How a copy that was reached answered a message.
enum class TInstanceAnswer {
    Taken,     // acknowledged: it will act on the message
    Ending,    // its end has begun; it took nothing
    NoAnswer,  // unreachable, or silent for AcknowledgementTimeoutMs
};

// What the serving thread is to do with a message.
enum class TMessageFate {
    Queued,  // handed to the window thread: acknowledge it
    Held,    // the close's question is open: keep it until the user has answered
    Refused, // this copy's end has begun: answer that it is ending
};

// What a start is to do after ClaimOrHandOver.
enum class TInstanceStart {
    Run,         // this copy holds the lock: it is the one to run
    HandedOver,  // the running copy took the parameters: this copy ends
    NoAnswer,    // the running copy does not answer, or did not end in time
};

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
    // How long a start waits for a copy that answered that it is ending. The end takes
    // at most two seconds (ProgramEnd.h); the rest is margin for a loaded machine.
    static constexpr int EndingCopyWaitMs = 15000;

    // Claims; when another copy runs, hands it the parameters, and when that copy
    // answers that it is ending, waits for it to go and claims after it.
    TInstanceStart ClaimOrHandOver(const QStringList& parameters);

    // A copy that could not claim hands its parameters to the running copy.
    TInstanceAnswer HandOverParameters(const QStringList& parameters);
    // The program's end has begun: from now on every message is answered that this
    // copy is ending, and none is queued. A message queued before is left to the
    // window thread. Call it on the window thread.
    void StopTakingMessages();
    // The close's question is open, so whether this copy ends is not decided: messages
    // are held until StopTakingMessages (the copy ends) or TakeMessagesAgain (the
    // close was cancelled), which queues and acknowledges them. On the window thread.
    void HoldMessages();
    void TakeMessagesAgain();
    // How many messages are held now.
    int HeldMessages() const { return m_heldCount; }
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
    // Hands parameters to the copy that listens at socketPath.
    static TInstanceAnswer SendParameters(const QString& socketPath, const QStringList& parameters);

signals:
    void OnInstanceStarted(const QStringList& parameters);
    void OnCloseRequest(int message, qint64 wParam, qint64 lParam);

private:
    // On the socket's thread: queues the message to this object's thread; false when
    // this copy's end has begun and the message was not queued.
    TMessageFate QueueMessage(const TInstanceMessage& message);
    // Wakes the serving thread to answer the messages it holds.
    void WakeServer(char reason);
    void TakeMessage(const TInstanceMessage& message);
    void StopServing();
    // Takes the lock, waiting up to waitMs for its holder to let it go, and listens.
    bool ClaimWithin(int waitMs);

    QLockFile m_lock;
    TLocalSocketFd m_listening;
    TLocalSocketFd m_wakeReader; // readable when the serving thread is to end
    TLocalSocketFd m_wakeWriter;
    std::thread m_server;
    QString m_listenError;
    // Held while a message is queued, so no message is queued once the end has begun.
    std::mutex m_endingLock;
    bool m_ending = false;
    bool m_holding = false; // under m_endingLock
    std::atomic<int> m_heldCount{0};
};

// What a second copy tells the user when the running copy does not answer: which
// process holds the lock, and what to do.
QString NoAnswerMessage(const QString& productName, qint64 processId);

// True when the process at the other end of a connected local socket runs as the
// same user as this one.
bool PeerIsCurrentUser(qintptr socketDescriptor);
