#pragma once

// A start under way, and then the thread that started a running interpreter: Python's
// threading module takes the thread that imported it for its main thread and, when the
// interpreter stops, waits for that thread to end, so the interpreter stops on it too.
// Shared with that thread and with the application thread's event queue, where the
// start's end is posted.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "EmbeddedPython.h"
#include "WorkerWait.h"

struct TEmbeddedPython::PendingStart {
    std::thread thread;
    std::atomic<bool> cancelled{false};
    std::mutex lock;
    std::condition_variable changed;
    bool ended = false;     // the start's work is done
    bool stopAsked = false; // the interpreter is to stop
    bool stopped = false;   // the interpreter has stopped
    std::vector<std::shared_ptr<TWorkerWait>> waiters;
    std::shared_ptr<TWorkerWait> stopWait; // the calling thread's wait for the stop

    // The bridge that waits for this start; null once it no longer does (finished,
    // abandoned or left behind). Set and cleared on the calling thread, under the lock.
    void SetOwner(TEmbeddedPython* bridge);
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
    // The start's thread, when its work is done: the calling thread finishes the start
    // from its event loop, and every waiter wakes. Nothing is posted once the bridge no
    // longer waits: a start left behind may end while the application object is being
    // destroyed.
    static void End(const std::shared_ptr<PendingStart>& start);

private:
    TEmbeddedPython* m_owner = nullptr;
};
