// Python.h, which this header includes, has to come before any other header.
#include "PythonObjects.h"

#include "InterpreterCallThread.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

using namespace InInterpreter;

namespace {

// The call thread's life: each call handed to it, with a Python thread state made for
// that call alone, as a thread of its own per script had. Thread-local data (an event
// loop set by asyncio, a threading.local in an imported module) and an interruption
// that arrived as the script ended go with it, so no call inherits them from the one
// before; the lock is held only while a call runs.
// Waits for an interrupter's try under way; after this the interpreter may stop.
void MarkEnded(TEmbeddedPython::RunningCall& call)
{
    std::lock_guard<std::mutex> hold(call.tryLock);
    call.running = false;
}

void RunCalls(const std::shared_ptr<TEmbeddedPython::ScriptWorker>& worker)
{
    while (std::shared_ptr<TEmbeddedPython::RunningCall> call = worker->Take()) {
        const PyGILState_STATE gil = Python().PyGILState_Ensure();
        if (call->abandoned) {
            call->returned = true;
        } else {
            call->pythonThreadId = Python().PyThread_get_thread_ident();
            CallModuleFunction(call->function, call->first, call->second, call->result, &call->returned);
        }
        Python().PyGILState_Release(gil);
        MarkEnded(*call);
        call->done->Finish();
    }
    worker->left = true;
}

// One try: false once the call has ended, when the interpreter may be stopping or
// gone. Otherwise sends the interruption when the call thread runs the call, and
// tells whether to try again.
bool TryToInterrupt(TEmbeddedPython::RunningCall& call, bool& again)
{
    std::lock_guard<std::mutex> hold(call.tryLock);
    if (!call.running)
        return false;
    const PyGILState_STATE gil = Python().PyGILState_Ensure();
    const unsigned long id = call.pythonThreadId;
    const bool returned = call.returned;
    if (!returned && id != 0)
        Python().PyThreadState_SetAsyncExc(id, *Python().PyExc_KeyboardInterrupt);
    Python().PyGILState_Release(gil);
    // A call thread retired before it took the call never will.
    again = id == 0 && !returned && !call.worker->left;
    return true;
}

void InterruptCall(const std::shared_ptr<TEmbeddedPython::RunningCall>& call)
{
    bool again = true;
    while (again && TryToInterrupt(*call, again)) {
        // The call thread has not taken the call yet.
        if (again)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    call->interrupterEnded = true;
}

} // namespace

bool TEmbeddedPython::RunningCall::Ended() const
{
    return interrupterEnded && (!worker || worker->left);
}

std::shared_ptr<TEmbeddedPython::ScriptWorker> TEmbeddedPython::ScriptWorker::Start()
{
    auto worker = std::make_shared<ScriptWorker>();
    worker->thread = std::thread(RunCalls, worker);
    return worker;
}

void StartInterruption(const std::shared_ptr<TEmbeddedPython::RunningCall>& call)
{
    call->interrupterEnded = false;
    call->interrupter = std::thread(InterruptCall, call);
}
