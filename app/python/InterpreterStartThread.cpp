#include "InterpreterStartThread.h"

#include <QCoreApplication>

void TEmbeddedPython::PendingStart::SetOwner(TEmbeddedPython* bridge)
{
    std::lock_guard<std::mutex> hold(lock);
    m_owner = bridge;
}

std::shared_ptr<TWorkerWait> TEmbeddedPython::PendingStart::AddWaiter()
{
    std::lock_guard<std::mutex> hold(lock);
    if (ended)
        return nullptr;
    waiters.push_back(std::make_shared<TWorkerWait>());
    return waiters.back();
}

void TEmbeddedPython::PendingStart::WaitUntilEnded()
{
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this] { return ended; });
}

std::shared_ptr<TWorkerWait> TEmbeddedPython::PendingStart::AskStop()
{
    auto wait = std::make_shared<TWorkerWait>();
    bool stoppedAlready = false;
    {
        std::lock_guard<std::mutex> hold(lock);
        stopAsked = true;
        stoppedAlready = stopped;
        if (!stoppedAlready)
            stopWait = wait;
    }
    changed.notify_all();
    if (stoppedAlready)
        wait->Finish();
    return wait;
}

void TEmbeddedPython::PendingStart::ReleaseWaiters()
{
    std::vector<std::shared_ptr<TWorkerWait>> woken;
    {
        std::lock_guard<std::mutex> hold(lock);
        woken.swap(waiters);
    }
    for (const auto& wait : woken)
        wait->Finish();
}

void TEmbeddedPython::PendingStart::WaitUntilStopAsked()
{
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this] { return stopAsked; });
}

void TEmbeddedPython::PendingStart::MarkStopped()
{
    std::shared_ptr<TWorkerWait> wait;
    {
        std::lock_guard<std::mutex> hold(lock);
        stopped = true;
        wait.swap(stopWait);
    }
    changed.notify_all();
    if (wait)
        wait->Finish();
}

bool TEmbeddedPython::PendingStart::Stopped()
{
    std::lock_guard<std::mutex> hold(lock);
    return stopped;
}

void TEmbeddedPython::PendingStart::End(const std::shared_ptr<PendingStart>& start)
{
    std::vector<std::shared_ptr<TWorkerWait>> woken;
    {
        std::lock_guard<std::mutex> hold(start->lock);
        start->ended = true;
        woken.swap(start->waiters);
        // An owner is a live bridge of a live window, so the application object lives
        // while the lock holds the owner in place.
        QCoreApplication* application = QCoreApplication::instance();
        if (start->m_owner != nullptr && application != nullptr) {
            QMetaObject::invokeMethod(
                application,
                [start] {
                    TEmbeddedPython* const owner = start->m_owner; // the calling thread's own writes
                    if (owner != nullptr && owner->m_start == start)
                        owner->FinishStart();
                },
                Qt::QueuedConnection);
        }
    }
    start->changed.notify_all();
    for (const auto& wait : woken)
        wait->Finish();
}
