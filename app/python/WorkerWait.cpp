#include "WorkerWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

void TWorkerWait::Finish()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_finished = true;
    m_changed.notify_all();
    // Only a loop that waits now is woken, and the lock keeps it in place until the
    // wake is posted. A worker left behind at the program's end, whose work ends
    // while the application object is being destroyed, posts nothing to it.
    if (m_loop != nullptr)
        QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
}

bool TWorkerWait::Finished() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_finished;
}

void TWorkerWait::LimitWait(int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_limited && m_deadline <= deadline)
            return;
        m_limited = true;
        m_deadline = deadline;
    }
    m_changed.notify_all();
    QuitLoop(); // the loop starts again with the new limit
}

void TWorkerWait::SetLoop(QEventLoop* loop)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_loop = loop;
}

void TWorkerWait::QuitLoop()
{
    if (m_loop != nullptr)
        m_loop->quit();
}

bool TWorkerWait::Wait()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr && QThread::currentThread() == application->thread())
        return WaitInEventLoop();
    return WaitOnCondition();
}

bool TWorkerWait::WaitOnCondition()
{
    std::unique_lock<std::mutex> hold(m_lock);
    while (!m_finished) {
        if (!m_limited) {
            m_changed.wait(hold);
        } else if (m_changed.wait_until(hold, m_deadline) == std::cv_status::timeout) {
            return m_finished;
        }
    }
    return true;
}

bool TWorkerWait::WaitInEventLoop()
{
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    SetLoop(&loop);
    bool finished = false;
    for (;;) {
        std::chrono::steady_clock::time_point deadline;
        bool limited = false;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            finished = m_finished;
            limited = m_limited;
            deadline = m_deadline;
        }
        const auto now = std::chrono::steady_clock::now();
        if (finished || (limited && now >= deadline))
            break;
        if (limited)
            limit.start(static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count()));
        // Once the application has been told to quit, every loop returns at once; events
        // still have to flow so the worker's end arrives, but the wait must sleep.
        if (loop.exec() < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    SetLoop(nullptr);
    return finished;
}
