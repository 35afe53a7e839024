#pragma once

// Tells a program whose end is slow from one whose end will never come, from outside:
// the supervising parent (KvSupervisingParent.h) watches the program's main thread
// from the moment its end begins. The thread's state and schedule say what it does:
// while it works, however slowly a loaded machine lets it, it is running or waiting
// for a processor, and the time it ran or waited grows (the system adds the wait when
// the thread gets the processor); while it sleeps on something (a lock, a display that
// no longer answers) it is neither, and neither time grows. A thread that showed no
// such sign for a whole still limit is wedged. One that keeps working is given up on
// only at a cap far above any normal end.

#include <chrono>
#include <sys/types.h>

// What the system tells of one thread: nanoseconds on a processor, nanoseconds
// waiting for one, and whether it is running or waiting for one now.
struct TThreadSchedule {
    unsigned long long runNanoseconds = 0;
    unsigned long long waitNanoseconds = 0;
    bool runnable = false;
};

// Reads /proc/<pid>/task/<tid>/schedstat and the thread's state. False when the
// thread is gone or the system keeps no such count.
bool ReadThreadSchedule(pid_t pid, pid_t tid, TThreadSchedule& schedule);

class TEndWatch
{
public:
    using Duration = std::chrono::nanoseconds;
    static constexpr Duration DefaultStillLimit = std::chrono::seconds(5);
    static constexpr Duration DefaultCap = std::chrono::seconds(60);

    enum class TVerdict { Working, Wedged, OverCap };

    explicit TEndWatch(Duration stillLimit = DefaultStillLimit, Duration cap = DefaultCap);

    // The end has begun (now: any fixed origin of a steady clock). Only the first call
    // counts: a second signal does not restart the watch.
    void Begin(Duration now);
    bool Watching() const { return m_watching; }

    // One look at the thread; readable is false when its schedule could not be read,
    // which counts as no progress.
    TVerdict Look(Duration now, bool readable, const TThreadSchedule& schedule);

private:
    const Duration m_stillLimit;
    const Duration m_cap;
    bool m_watching = false;
    bool m_seen = false;
    Duration m_began{};
    Duration m_lastProgress{};
    TThreadSchedule m_last;
};
