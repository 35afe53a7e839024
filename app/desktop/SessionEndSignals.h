#pragma once

// SIGTERM and SIGHUP end the desktop session for Morvanta, and SIGINT (Ctrl+C in the
// terminal that started it) closes it the same way: the handler only writes the
// signal number into a pipe, and a socket notifier turns it into a Qt signal on the
// user-interface thread, where the program saves and closes as usual.
//
// The notifier answers only while an event loop runs. A thread of its own watches
// every signal: when the user-interface thread has not taken it within the pick-up
// time (it is stuck in a call that processes no events, for instance somewhere in
// the start-up), the signal ends the process as it would without a handler.

#include <chrono>
#include <thread>

#include <QObject>

class QSocketNotifier;

class TSessionEndSignals : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds DefaultPickUpTime{5000};

    explicit TSessionEndSignals(QObject* parent = nullptr,
                                std::chrono::milliseconds pickUpTime = DefaultPickUpTime);
    ~TSessionEndSignals() override;

    // False when the pipe or the handlers could not be set up.
    bool IsInstalled() const { return m_notifier != nullptr; }

signals:
    void SessionEnding(int signalNumber);

private:
    void ReadPipe();
    void WatchSignals(std::chrono::milliseconds pickUpTime);

    QSocketNotifier* m_notifier = nullptr;
    std::thread m_watch;
};
