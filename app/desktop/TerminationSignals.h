#pragma once

// SIGTERM, SIGHUP and SIGINT (Ctrl+C in the terminal that started Morvanta) end the
// program cleanly. They are caught from the start of main until the program has ended
// what its scripts left running, so a second signal during the end (a double Ctrl+C)
// never cuts the end short before that sweep. The handler only writes the signal's
// number into two pipes: the window thread's event loop reads one (TSessionEndSignals)
// and closes the program as usual; a watch thread of its own reads the other.
//
// The watch thread waits for the window thread to take each signal. It ends the
// process as the signal would without a handler only when that thread is wedged, as
// told by its progress, not by the clock alone (TWedgedThreadJudge): a window thread
// that works slowly on a loaded machine takes the signal late, and its end still
// saves and sweeps.

#include <chrono>
#include <deque>
#include <pthread.h>
#include <thread>

// Tells a wedged thread from a slow one, by the thread's heartbeat: its processor
// time, which grows while it works however slowly the machine lets it, and stops while
// it waits. A thread is wedged when, over a whole pick-up time of wall time, it used
// less than a fiftieth of that in processor time (it waits on something that does not
// come), or when it used a whole pick-up time of processor time since the judge began
// without taking what it was to take (it spins). Even on a machine loaded several
// times over, a thread that works gets far more than a fiftieth of a processor.
class TWedgedThreadJudge
{
public:
    using Duration = std::chrono::nanoseconds;
    static constexpr int LeastWorkShare = 50;

    // wall and processor: the clocks when the judge begins (any fixed origins).
    TWedgedThreadJudge(Duration pickUpTime, Duration wall, Duration processor);

    // Takes one reading of both clocks, in order; true when the thread is wedged.
    bool Wedged(Duration wall, Duration processor);

private:
    struct TReading {
        Duration wall;
        Duration processor;
    };
    const Duration m_pickUpTime;
    const Duration m_startProcessor;
    // The latest reading at least a pick-up time older than the newest, and those after it.
    std::deque<TReading> m_readings;
};

class TTerminationSignals
{
public:
    static constexpr std::chrono::milliseconds DefaultPickUpTime{5000};

    // Installs the handlers and starts the watch thread. The thread that makes it is
    // the window thread whose progress the watch judges.
    explicit TTerminationSignals(std::chrono::milliseconds pickUpTime = DefaultPickUpTime);
    // Gives the signals their default actions back.
    ~TTerminationSignals();
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

    // False when the pipes could not be made: the signals then keep their defaults.
    bool IsInstalled() const { return m_installed; }

    // True while a TTerminationSignals has its handlers installed.
    static bool AnyInstalled();
    // The descriptor the window thread reads the signal numbers from (one byte each,
    // non-blocking); -1 before the first TTerminationSignals.
    static int EventLoopDescriptor();
    // The window thread has taken one signal from that descriptor.
    static void NoteSignalTaken();

private:
    void WatchSignals(std::chrono::milliseconds pickUpTime);
    bool WaitUntilTaken(unsigned caught, std::chrono::milliseconds pickUpTime);
    TWedgedThreadJudge::Duration WindowThreadProcessorTime() const;

    bool m_installed = false;
    clockid_t m_windowThreadClock{};
    std::thread m_watch;
};
