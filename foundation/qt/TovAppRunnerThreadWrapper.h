#pragma once

// The worker thread of the process-runner component: it owns the process engine,
// polls the child while the caller goes on or waits, and turns the engine's callbacks
// into the component's events on the threads those events promise.

#include "Tovapprunner.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class TTovAppRunner;

class TovAppRunnerThreadWrapper : public QThread, public TovAppRunnerThreadSlots
{
    Q_OBJECT

public:
    // Created in the owner's thread, which is the thread OnError and OnProcessLine
    // reach. The thread itself starts on the first Resume.
    explicit TovAppRunnerThreadWrapper(TTovAppRunner* owner);
    // Stops a running child (or detaches from it without KillThreadOnExit), lets the
    // worker deliver what remains, and waits for it to end.
    ~TovAppRunnerThreadWrapper() override;

    TovAppRunnerWrapper* Engine() const { return m_engine.get(); }

    // Starts the child on the calling thread. False when it did not start, when a run
    // is still in progress (after telling the user), or once the worker is shut down.
    bool ExecuteApp(const std::string& argumentOverride);
    // A child has been started and its end (last line, exit code, OnProcessExits) is
    // not yet processed.
    bool IsBusy() const;
    void SetBusy(bool busy);
    // Starts the worker thread the first time; later calls find it running.
    void Resume();
    bool LastResult() const { return m_lastResult; }

    // A child started here has no window to embed; kept for the panel settings.
    bool EmbedProcessWindow() { return false; }
    void FitEmbeddedWindow() {}

    bool KillThreadOnExit = true;
    bool PanelCaption = false;
    int PanelClient_MinWidth = 0;
    int PanelClient_MaxWidth = 0;
    int PanelClient_MinHeight = 0;
    int PanelClient_MaxHeight = 0;
    bool PanelClient_GuessSizeLimits = false;
    bool PanelClient_DisableSizing = false;

    // TovAppRunnerThreadSlots
    bool IsTerminated() const override { return m_terminated; }
    void DoTick() override;
    void DoProcessLine(const char* line) override;
    void DoProcessBegins() override;
    void DoProcessExits() override;
    void DoError() override;

signals:
    // Emitted from the worker after every run has been processed completely.
    void RunIdle();

protected:
    void run() override;
    // Ends the engine's run, forgets the events and frees the engine.
    virtual void ShutdownRunner();

private:
    // Runs call on the owner's thread and waits until it has run; returns at once when
    // the thread object is being destroyed.
    void CallOnOwnerThread(const std::function<void()>& call);
    void CancelOwnerCalls();
    void WakeWorker();

    TTovAppRunner* m_owner;
    mutable std::mutex m_lock; // guards the busy flag, the engine pointer and the wake-up
    std::condition_variable m_wake;
    bool m_busy = false;
    bool m_started = false;        // owner's thread only
    bool m_workerFinished = false; // under m_lock
    bool m_shutDown = false;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_lastResult{true};
    std::unique_ptr<TovAppRunnerWrapper> m_engine;

    std::mutex m_handoverLock;
    std::condition_variable m_handoverDone;
    uint64_t m_handoversIssued = 0;
    uint64_t m_handoversCompleted = 0;
    bool m_handoversCancelled = false;
};
