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
void MarkEnded(TModuleCall& call)
{
    std::lock_guard<std::mutex> hold(call.tryLock);
    call.running = false;
}

void RunCalls(const std::shared_ptr<TInterpreterCallThread>& callThread)
{
    while (std::shared_ptr<TModuleCall> call = callThread->Take()) {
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
    callThread->left = true;
}

// One try: false once the call has ended, when the interpreter may be stopping or
// gone. Otherwise sends the interruption when the call thread runs the call, and
// tells whether to try again.
bool TryToInterrupt(TModuleCall& call, bool& again)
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
    again = id == 0 && !returned && !call.callThread->left;
    return true;
}

void InterruptCall(const std::shared_ptr<TModuleCall>& call)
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

bool TModuleCall::Ended() const
{
    return interrupterEnded && (!callThread || callThread->left);
}

std::shared_ptr<TInterpreterCallThread> TInterpreterCallThread::Start()
{
    auto callThread = std::make_shared<TInterpreterCallThread>();
    callThread->thread = std::thread(RunCalls, callThread);
    return callThread;
}

void StartInterruption(const std::shared_ptr<TModuleCall>& call)
{
    call->interrupterEnded = false;
    call->interrupter = std::thread(InterruptCall, call);
}
