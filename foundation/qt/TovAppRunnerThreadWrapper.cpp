#include "TovAppRunnerThreadWrapper.h"

#include "TTovAppRunner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>

namespace {

const char* const kRefusal = "Not allowed to execute a new thread until current one is stopped.";

// A message box only on the user-interface thread of a widget program; anywhere else
// (a worker thread, a program without widgets) the text goes to the log.
void ShowRefusal()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (qobject_cast<QApplication*>(application) && QThread::currentThread() == application->thread())
        QMessageBox::information(nullptr, QCoreApplication::applicationName(), QString::fromUtf8(kRefusal));
    else
        qWarning().noquote() << kRefusal;
}

} // namespace

TovAppRunnerThreadWrapper::TovAppRunnerThreadWrapper(TTovAppRunner* owner)
    : m_owner(owner), m_engine(std::make_unique<TovAppRunnerWrapper>(this))
{
}

TovAppRunnerThreadWrapper::~TovAppRunnerThreadWrapper()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_engine) {
            if (KillThreadOnExit)
                m_engine->RequestStop();
            else
                m_engine->RequestDetach();
        }
        m_terminated = true;
    }
    CancelOwnerCalls();
    m_wake.notify_all();
    if (m_started) {
        // The worker's own end mark, taken under the lock, orders everything it did
        // before this point; wait() then only collects the finished thread.
        std::unique_lock<std::mutex> lock(m_lock);
        m_wake.wait(lock, [&] { return m_workerFinished; });
    }
    wait();
    if (!m_shutDown)
        ShutdownRunner();
}

bool TovAppRunnerThreadWrapper::ExecuteApp(const std::string& argumentOverride)
{
    if (m_terminated || !m_engine)
        return false;
    if (IsBusy()) {
        ShowRefusal();
        return false;
    }
    SetBusy(true);
    const bool started = m_engine->SpawnProcess(argumentOverride);
    m_lastResult = started;
    if (!started) {
        SetBusy(false);
        return false;
    }
    WakeWorker();
    return true;
}

bool TovAppRunnerThreadWrapper::IsBusy() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_busy || (m_engine && m_engine->IsRunning());
}

void TovAppRunnerThreadWrapper::SetBusy(bool busy)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_busy = busy;
}

void TovAppRunnerThreadWrapper::Resume()
{
    if (!m_started && !m_terminated) {
        m_started = true;
        start();
    }
}

void TovAppRunnerThreadWrapper::WakeWorker()
{
    // Taking the lock orders the wake-up after the worker's check of its condition.
    { std::lock_guard<std::mutex> lock(m_lock); }
    m_wake.notify_all();
}

void TovAppRunnerThreadWrapper::run()
{
    while (!m_terminated) {
        TovAppRunnerWrapper* engine = m_engine.get();
        if (!engine) {
            SetBusy(false);
            break;
        }
        if (engine->IsRunning()) {
            SetBusy(true);
            m_lastResult = engine->PollLoop();
            engine->StopProcess(true, -1);
            SetBusy(false);
            emit RunIdle();
            continue;
        }
        std::unique_lock<std::mutex> lock(m_lock);
        m_wake.wait(lock, [&] { return m_terminated || engine->IsRunning(); });
    }
    ShutdownRunner();
    SetBusy(false);
    emit RunIdle();
    // Notified under the lock: once the owner sees the mark, this thread no longer
    // touches the object.
    std::lock_guard<std::mutex> lock(m_lock);
    m_workerFinished = true;
    m_wake.notify_all();
}

void TovAppRunnerThreadWrapper::ShutdownRunner()
{
    if (m_engine) {
        if (KillThreadOnExit)
            m_engine->RequestStop();
        else
            m_engine->RequestDetach();
        // A child started but never polled is ended here, while its events still fire.
        if (m_engine->IsRunning() || m_engine->HandlesOpen())
            m_engine->StopProcess(true, -1);
    }
    m_owner->OnProcessLineV2 = nullptr;
    m_owner->OnProcessLine = nullptr;
    m_owner->OnProcessBegins = nullptr;
    m_owner->OnTick = nullptr;
    m_owner->OnProcessExits = nullptr;
    m_owner->OnError = nullptr;
    std::unique_ptr<TovAppRunnerWrapper> engine;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        engine = std::move(m_engine);
        m_busy = false;
    }
    m_shutDown = true;
}

// ---------------------------------------------------------------- events

void TovAppRunnerThreadWrapper::DoTick()
{
    if (m_owner->OnTick)
        m_owner->OnTick(this);
}

void TovAppRunnerThreadWrapper::DoProcessLine(const char* line)
{
    if (m_terminated)
        return;
    if (m_owner->OnProcessLineV2)
        m_owner->OnProcessLineV2(QByteArray(line));
    if (m_owner->OnProcessLine) {
        CallOnOwnerThread([this] {
            if (m_owner->OnProcessLine)
                m_owner->OnProcessLine(this);
        });
    }
}

void TovAppRunnerThreadWrapper::DoProcessBegins()
{
    if (m_owner->OnProcessBegins)
        m_owner->OnProcessBegins(this);
}

void TovAppRunnerThreadWrapper::DoProcessExits()
{
    if (m_owner->OnProcessExits)
        m_owner->OnProcessExits(this);
}

void TovAppRunnerThreadWrapper::DoError()
{
    if (!m_owner->OnError)
        return;
    CallOnOwnerThread([this] {
        if (m_owner->OnError)
            m_owner->OnError(this);
    });
}

// ---------------------------------------------------------------- hand-over

void TovAppRunnerThreadWrapper::CallOnOwnerThread(const std::function<void()>& call)
{
    // This object lives in the owner's thread (a QThread object is not moved into the
    // thread it runs).
    if (QThread::currentThread() == thread()) {
        call();
        return;
    }
    uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(m_handoverLock);
        if (m_handoversCancelled)
            return;
        ticket = ++m_handoversIssued;
    }
    // Queued to this object: if it is destroyed first, the call is dropped with it.
    QMetaObject::invokeMethod(
        this,
        [this, call, ticket] {
            call();
            {
                std::lock_guard<std::mutex> lock(m_handoverLock);
                if (ticket > m_handoversCompleted)
                    m_handoversCompleted = ticket;
            }
            m_handoverDone.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(m_handoverLock);
    m_handoverDone.wait(lock, [&] { return m_handoversCompleted >= ticket || m_handoversCancelled; });
}

void TovAppRunnerThreadWrapper::CancelOwnerCalls()
{
    {
        std::lock_guard<std::mutex> lock(m_handoverLock);
        m_handoversCancelled = true;
    }
    m_handoverDone.notify_all();
}
