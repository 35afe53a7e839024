#pragma once

// The call thread: the interpreter's thread that makes, one after another, the calls
// into the module that the calling thread asks for, and the interruption of a script.
// The calling thread hands a call over and waits for its end with a limit; a call it
// gives up on keeps its thread, which leaves the interpreter once the call has ended.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "InterpreterHandles.h"
#include "WorkerWait.h"

// One call into the module on the call thread. Shared with that thread and the thread
// that interrupts it, since either may outlive the bridge's interest in it.
struct TInterpreterCallThread;

struct TModuleCall {
    TModuleCall(TInterpreterHandles::Object* function, std::string first, std::string second, bool script)
        : function(function), first(std::move(first)), second(std::move(second)), script(script)
    {
    }

    TInterpreterHandles::Object* const function;
    const std::string first;
    const std::string second;
    const bool script; // a script's run; otherwise one of the module's commands
    std::shared_ptr<TWorkerWait> done = std::make_shared<TWorkerWait>();
    std::atomic<unsigned long> pythonThreadId{0};
    // Set and read with the interpreter's lock held: no interruption is sent once the
    // call has returned, where it would hit the error report or the thread's next call.
    bool returned = false;
    // Given up on before the call thread had the interpreter's lock: it is not made.
    std::atomic<bool> abandoned{false};
    // Held by the interrupter through each of its tries, and by the call thread as it
    // marks the call ended: the interpreter stops only after the call thread has gone,
    // so an interrupter that finds the call running under this lock tries while the
    // interpreter is still there, and one that finds it ended touches Python no more.
    std::mutex tryLock;
    bool running = true; // under tryLock
    std::atomic<bool> interrupterEnded{true};
    std::thread interrupter;
    std::shared_ptr<TInterpreterCallThread> callThread;
    TModuleCallResult result; // written by the call thread before it finishes

    // The interrupter has ended, and the call thread has left the interpreter for good.
    bool Ended() const;

    // Once the call has ended: an interrupter that has not had the interpreter's lock
    // yet (a thread that a script left running may keep it) is let go; it then finds
    // the call returned and sends nothing.
    void LetInterrupterGo()
    {
        if (!interrupter.joinable())
            return;
        if (interrupterEnded)
            interrupter.join();
        else
            interrupter.detach();
    }
};

// The call thread. Shared with that thread, which a call given up on may keep after
// the bridge has let go of it.
struct TInterpreterCallThread {
    std::mutex lock;
    std::condition_variable changed;
    std::shared_ptr<TModuleCall> next; // handed over, not yet taken
    bool retired = false;              // ends once its current call returns
    std::atomic<bool> left{false};     // it no longer touches Python
    std::thread thread;

    // Starts the thread of a new interpreter start.
    static std::shared_ptr<TInterpreterCallThread> Start();

    void Hand(const std::shared_ptr<TModuleCall>& call)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            next = call;
        }
        changed.notify_one();
    }

    // The thread ends after its current call, if any. Without waitForEnd it is let
    // go; with it (a thread without a call) its end is waited for.
    void Retire(bool waitForEnd)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            retired = true;
        }
        changed.notify_one();
        if (!thread.joinable())
            return;
        if (waitForEnd)
            thread.join();
        else
            thread.detach();
    }

    // The next call, or null once retired.
    std::shared_ptr<TModuleCall> Take()
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this] { return next != nullptr || retired; });
        std::shared_ptr<TModuleCall> call = std::exchange(next, nullptr);
        return retired ? nullptr : call;
    }
};

// Starts the thread that raises KeyboardInterrupt in a script's call. It waits for
// the interpreter's lock, which a script stuck in a C call may never give up, so it
// runs on a thread of its own.
void StartInterruption(const std::shared_ptr<TModuleCall>& call);
