#pragma once

// The handshake between the calling thread and a start's thread: a start under way,
// and then the thread that started a running interpreter. Python's threading module
// takes the thread that imported it for its main thread and, when the interpreter
// stops, waits for that thread to end, so the interpreter stops on it too. Shared with
// that thread and with the application thread's event queue, where the start's end is
// posted.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "WorkerWait.h"

class TInterpreterStartThread
{
public:
    std::thread thread;
    std::atomic<bool> cancelled{false};

    // What the calling thread does, from its event loop, once the start's work is done;
    // nothing once it no longer waits for this start (finished, abandoned or left
    // behind). Set and cleared on the calling thread, under the lock.
    void SetWhenEnded(std::function<void()> whenEnded);
    // The calling thread's wait for the end, or null when it has ended already.
    std::shared_ptr<TWorkerWait> AddWaiter();
    // Without events: only where nothing is replayed.
    void WaitUntilEnded();
    // Asks the interpreter to stop; the wait returned finishes once it has stopped.
    std::shared_ptr<TWorkerWait> AskStop();
    // A start left behind: whoever waits for it stops waiting, though it runs on.
    void ReleaseWaiters();
    void WaitUntilStopAsked();
    void MarkStopped();
    bool Stopped();
    // The start's thread, when its work is done: the calling thread is told from its
    // event loop, and every waiter wakes. Nothing is posted once the calling thread no
    // longer waits: a start left behind may end while the application object is being
    // destroyed.
    static void End(const std::shared_ptr<TInterpreterStartThread>& start);

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_ended = false;     // the start's work is done
    bool m_stopAsked = false; // the interpreter is to stop
    bool m_stopped = false;   // the interpreter has stopped
    std::vector<std::shared_ptr<TWorkerWait>> m_waiters;
    std::shared_ptr<TWorkerWait> m_stopWait; // the calling thread's wait for the stop
    std::function<void()> m_whenEnded;
};
