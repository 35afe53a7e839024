// The engine as the runner component drives it: callbacks go to the worker thread.

#include "Tovapprunner.h"

void TovAppRunnerWrapper::ProcessLineCallback(const char* line)
{
    m_thread->DoProcessLine(line);
}

void TovAppRunnerWrapper::ProcessBeginsCallback()
{
    m_thread->DoProcessBegins();
}

void TovAppRunnerWrapper::ProcessExitsCallback()
{
    m_thread->DoProcessExits();
}

void TovAppRunnerWrapper::TickCallback()
{
    // A worker that is being shut down ends the poll by stopping the child, so the
    // child does not outlive its runner.
    if (m_thread->IsTerminated() && !StopRequested() && !DetachRequested())
        RequestStop();
    // Error text reaches the line handlers once; it stays in the error text, so the
    // caller still sees the failure through the error text.
    const std::string fresh = TakeUnforwardedErrorText();
    if (!fresh.empty()) {
        m_thread->DoProcessLine(fresh.c_str());
        return;
    }
    if (IsRunning())
        m_thread->DoTick();
}

void TovAppRunnerWrapper::ErrorCallback()
{
    m_thread->DoError();
}
