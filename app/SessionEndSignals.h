#pragma once

// SIGTERM and SIGHUP end the desktop session for Morvanta: the handler only writes
// the signal number into a pipe, and a socket notifier turns it into a Qt signal on
// the user-interface thread, where the program saves and closes as usual.

#include <QObject>

class QSocketNotifier;

class TSessionEndSignals : public QObject
{
    Q_OBJECT

public:
    explicit TSessionEndSignals(QObject* parent = nullptr);
    ~TSessionEndSignals() override;

    // False when the pipe or the handlers could not be set up.
    bool IsInstalled() const { return m_notifier != nullptr; }

signals:
    void SessionEnding(int signalNumber);

private:
    void ReadPipe();

    QSocketNotifier* m_notifier = nullptr;
};
