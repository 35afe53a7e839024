/*
 * Shared state for the handshake between the calling thread and a start's thread, kept under one
 * mutex and one condition variable. Waits handed out by AddWaiter and AskStop are finished by End,
 * ReleaseWaiters or MarkStopped. Each of those takes what it must finish out of the shared state
 * under the lock, then finishes it after the lock is released. The stop handshake runs in order:
 * AskStop sets the request, the start's thread wakes from WaitUntilStopAsked, and MarkStopped
 * finishes the stop wait.
 */
#include "InterpreterStartThread.h"

#include <QCoreApplication>

#include <utility>

void TInterpreterStartThread::SetWhenEnded(std::function<void()> whenEnded)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_whenEnded = std::move(whenEnded);
}

std::shared_ptr<TWorkerWait> TInterpreterStartThread::AddWaiter()
{
    std::lock_guard<std::mutex> hold(m_lock);
    // End has already taken the waiters, so a wait added now would never finish; null tells the
    // caller there is nothing to wait for.
    if (m_ended)
        return nullptr;
    m_waiters.push_back(std::make_shared<TWorkerWait>());
    return m_waiters.back();
}

void TInterpreterStartThread::WaitUntilEnded()
{
    std::unique_lock<std::mutex> hold(m_lock);
    // The predicate covers a notify that came before this wait began, and spurious wakeups.
    m_changed.wait(hold, [this] { return m_ended; });
}

std::shared_ptr<TWorkerWait> TInterpreterStartThread::AskStop()
{
    auto wait = std::make_shared<TWorkerWait>();
    bool stoppedAlready = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopAsked = true;
        stoppedAlready = m_stopped;
        // Once stopped, MarkStopped has already run and would never see this wait, so it is
        // finished below instead of being stored.
        if (!stoppedAlready)
            m_stopWait = wait;
    }
    m_changed.notify_all();
    if (stoppedAlready)
        wait->Finish();
    return wait;
}

void TInterpreterStartThread::ReleaseWaiters()
{
    std::vector<std::shared_ptr<TWorkerWait>> woken;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Emptying the list under the lock means neither End nor a second release finishes these
        // waits again.
        woken.swap(m_waiters);
    }
    for (const auto& wait : woken)
        wait->Finish();
}

void TInterpreterStartThread::WaitUntilStopAsked()
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [this] { return m_stopAsked; });
}

void TInterpreterStartThread::MarkStopped()
{
    std::shared_ptr<TWorkerWait> wait;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopped = true;
        // Swapping the stored wait out makes it finish exactly once. If AskStop has not run yet,
        // the wait is null, and AskStop later sees m_stopped and finishes its own.
        wait.swap(m_stopWait);
    }
    m_changed.notify_all();
    if (wait)
        wait->Finish();
}

bool TInterpreterStartThread::Stopped()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_stopped;
}

void TInterpreterStartThread::End(const std::shared_ptr<TInterpreterStartThread>& start)
{
    std::vector<std::shared_ptr<TWorkerWait>> woken;
    {
        std::lock_guard<std::mutex> hold(start->m_lock);
        start->m_ended = true;
        woken.swap(start->m_waiters);
        // Whoever set the end's action is a live bridge of a live window, so the
        // application object lives while the lock holds that action in place.
        QCoreApplication* application = QCoreApplication::instance();
        // The post happens while the lock is held, so the action cannot be cleared between this
        // test and the post. No action, or no application object, means nothing is queued.
        if (start->m_whenEnded && application != nullptr) {
            QMetaObject::invokeMethod(
                application,
                [start] {
                    // The calling thread's own writes; a copy, as the action may clear itself.
                    const std::function<void()> whenEnded = start->m_whenEnded;
                    if (whenEnded)
                        whenEnded();
                },
                Qt::QueuedConnection);
        }
    }
    // This wakes WaitUntilEnded, whose predicate now sees m_ended.
    start->m_changed.notify_all();
    for (const auto& wait : woken)
        wait->Finish();
}
