/*
 * When the environment variable is set, a probe parented to the application watches the window
 * thread. A zero-delay single shot reports how long until the event loop first reaches it. A 10 ms
 * precise timer records the longest gap between ticks until 5 s after the probe was made, then
 * reports it and deletes the probe.
 */
#include "ResponsivenessProbe.h"

#include <algorithm>
#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace {

constexpr int TickMilliseconds = 10;
constexpr qint64 WatchedMilliseconds = 5000;

class TResponsivenessProbe : public QObject
{
public:
    TResponsivenessProbe() : QObject(QCoreApplication::instance())
    {
        m_clock.start();
        // Posted now, taken once whatever runs on this thread after the window was
        // shown has let go of it.
        QTimer::singleShot(0, this, [this] { Report("window answered after %.1f ms\n", Milliseconds()); });
        m_ticks.setTimerType(Qt::PreciseTimer);
        m_ticks.setInterval(TickMilliseconds);
        connect(&m_ticks, &QTimer::timeout, this, &TResponsivenessProbe::Tick);
        m_ticks.start();
    }

private:
    double Milliseconds() const { return static_cast<double>(m_clock.nsecsElapsed()) / 1e6; }

    static void Report(const char* format, double value)
    {
        std::printf(format, value);
        std::fflush(stdout);
    }

    void Tick()
    {
        const double now = Milliseconds();
        // m_lastTick starts at 0, so the first gap counts from the probe's creation; e.g. a first
        // tick at 180 ms after a blocked start records 180.
        m_longestGap = std::max(m_longestGap, now - m_lastTick);
        m_lastTick = now;
        if (now < WatchedMilliseconds)
            return;
        m_ticks.stop();
        Report("longest stall %.1f ms\n", m_longestGap);
        // deleteLater, not delete: this runs inside the timer's own slot.
        deleteLater();
    }

    QElapsedTimer m_clock;
    QTimer m_ticks;
    double m_lastTick = 0;
    double m_longestGap = 0;
};

} // namespace

void ProbeResponsivenessWhenAsked()
{
    if (qEnvironmentVariableIsSet("MORVANTA_REPORT_WINDOW_SHOWN"))
        new TResponsivenessProbe;
}
