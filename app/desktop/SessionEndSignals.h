#pragma once

// SIGTERM and SIGHUP end the desktop session for Morvanta, and SIGINT (Ctrl+C in the
// terminal that started it) closes it the same way. TTerminationSignals catches them
// and writes each one's number into a pipe; a socket notifier here turns it into a Qt
// signal on the window thread, where the program saves and closes as usual.
//
// The notifier answers only while an event loop runs; a window thread that never
// takes the signal is ended by the supervising parent (KvSupervisingParent.h).

#include <memory>

#include <QObject>

class QSocketNotifier;
class TTerminationSignals;

class TSessionEndSignals : public QObject
{
    Q_OBJECT

public:
    // Without a TTerminationSignals in place (a test), it installs one of its own for
    // its own life.
    explicit TSessionEndSignals(QObject* parent = nullptr);
    ~TSessionEndSignals() override;

    // False when the pipe or the handlers could not be set up.
    bool IsInstalled() const { return m_notifier != nullptr; }

signals:
    void SessionEnding(int signalNumber);

private:
    void ReadPipe();

    std::unique_ptr<TTerminationSignals> m_ownSignals;
    QSocketNotifier* m_notifier = nullptr;
};
