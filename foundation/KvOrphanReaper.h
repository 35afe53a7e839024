#pragma once

// The program adopts its orphaned descendants (KvDescendantProcesses.h): a script's
// background process whose parent has ended becomes the program's child. Nobody waits
// for such a child, so once it ends it stays a zombie for the rest of the session
// unless the program reaps it; the reaper here does, on a thread of its own.
//
// Which ended children it takes, and why no one else's status is lost:
// - A child belongs to the thread that started it (Linux lists each thread's children
//   in /proc/self/task/<tid>/children), and an orphan goes to the adopting process's
//   main thread, whose thread id is the process id. So the reaper looks at the main
//   thread's children only. Embedded scripts start their children (subprocess,
//   os.system, fork) on the interpreter's own thread, and the update check its updater
//   on its worker thread: their waits keep their statuses.
// - On the main thread only the program's own code starts children, and it lists each
//   one from its start until its status is taken (KvOwnChildren.h). The reaper leaves
//   listed children alone.
// - A thread that ends hands its children to the main thread, where they count as
//   orphans: nobody waits for them through the thread that is gone, but another thread
//   that meant to wait for one of them (a script's thread waiting for what an ended
//   thread of the same script started) finds it reaped.
// Code that starts a child on the main thread without listing it loses its status to
// the reaper. The output preview's web engine starts its helper processes there; they
// run until the engine stops, and when one ends the reaper takes its exit as an
// orphan's.

#include <condition_variable>
#include <mutex>
#include <thread>

// One pass: reaps the ended children of the main thread that are not on the list of
// the program's own children. Returns how many it reaped.
int ReapEndedOrphans();

// Reaps on a thread of its own every IntervalMilliseconds while it exists.
class TOrphanReaper
{
public:
    // Soon enough that a script starting many short background processes never piles
    // them up, seldom enough to cost nothing worth measuring.
    static constexpr int IntervalMilliseconds = 500;

    TOrphanReaper();
    // Stops the thread; it ends after the pass it is in, if any.
    ~TOrphanReaper();
    TOrphanReaper(const TOrphanReaper&) = delete;
    TOrphanReaper& operator=(const TOrphanReaper&) = delete;

    // False when the system gave no thread: ended orphans then stay zombies.
    bool Running() const { return m_thread.joinable(); }

private:
    void ReapUntilStopped();

    std::mutex m_lock;
    std::condition_variable m_stopChanged;
    bool m_stop = false;
    std::thread m_thread;
};
