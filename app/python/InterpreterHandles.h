#pragma once

// What a running interpreter is to the bridge, and what one call into its module gave.
// Python's own types are only named here: the calling thread's files hold them without
// including Python.h, which only the interpreter's threads' files include.

#include <string>

struct _object; // PyObject
struct _ts;     // PyThreadState

struct TInterpreterHandles {
    using Object = _object;
    _ts* mainThread = nullptr; // saved while no call runs
    Object* module = nullptr;
    Object* runFunction = nullptr;
    Object* communicateFunction = nullptr;
    std::string home;
};

// One call of a module function with two texts, as the interpreter's thread made it.
struct TModuleCallResult {
    bool firstMade = true;  // the first argument's text could be made
    bool secondMade = true; // the second's
    bool raised = false;    // the function raised (its traceback is printed already)
    bool returnedText = false;
    std::string answer;     // what it returned, when a text
    int threadsLeftRunning = 0; // threads a script started that still ran after the call
};
