#pragma once

// One thread waits for work that another thread does. On the application's own thread
// the wait runs a local event loop, so windows repaint, timers fire and buttons answer
// meanwhile; elsewhere (a program without an event loop) it sleeps on a condition.
// Share it through a std::shared_ptr: a worker that is given up on may outlive the
// waiter and still call Finish, which then touches nothing but this object.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class QEventLoop;

class TWorkerWait
{
public:
    // Any thread: the work is done. Wakes the waiting thread.
    void Finish();
    bool Finished() const;
    // Returns true once the work is done, or false when a limit set by LimitWait has
    // passed first. Without a limit it waits as long as the work takes.
    bool Wait();
    // From the waiting thread (an event handler that runs during Wait): the wait ends
    // at the latest milliseconds from now. A later call never extends the limit.
    void LimitWait(int milliseconds);

private:
    bool WaitInEventLoop();
    bool WaitOnCondition();
    void SetLoop(QEventLoop* loop);
    // On the waiting thread only.
    void QuitLoop();

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_finished = false;
    bool m_limited = false;
    std::chrono::steady_clock::time_point m_deadline;
    QEventLoop* m_loop = nullptr; // the waiting thread's loop while it waits; set under the lock
};
