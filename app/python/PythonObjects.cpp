/*
 * The loaded API is kept in one pointer that SetApi sets, and every call goes through Python(),
 * which dereferences it unchecked. Helpers move text in and out as UTF-8 with surrogateescape,
 * join sys.path, and print or clear a pending error. CallModuleFunction builds a two-text argument
 * tuple, calls the function, and fills a TModuleCallResult. That result also counts the threads
 * the threading module still runs. GilHold pairs PyGILState_Ensure with PyGILState_Release.
 */
#include "PythonObjects.h"

#include <string>
#include <vector>

namespace InInterpreter {

namespace {

const TPythonApi* g_python = nullptr;

// A NUL byte is dropped, as the process runner drops it from a child's lines: the log
// and the progress dialog would cut a script's report at it.
void AssignWithoutNulBytes(std::string& text, PyObject* bytes)
{
    // The size is given explicitly, so embedded NUL bytes are copied first and then erased.
    text.assign(Python().PyBytes_AsString(bytes), static_cast<size_t>(Python().PyBytes_Size(bytes)));
    std::erase(text, '\0');
}

} // namespace

const TPythonApi& Python()
{
    // Precondition: SetApi was called with a non-null API.
    return *g_python;
}

bool ApiLoaded()
{
    return g_python != nullptr;
}

void SetApi(const TPythonApi* api)
{
    g_python = api;
}

void DecRef(PyObject* object)
{
    Python().Py_DecRef(object); // which takes a null as Py_XDECREF does
}

void ClearRef(PyObject*& object)
{
    PyObject* const released = object;
    // The pointer is nulled before the release, so code run by the release sees null rather than a
    // dying object.
    object = nullptr;
    DecRef(released);
}

PyObject* MakeText(const std::string& text)
{
    // Bytes that are not valid UTF-8 become lone surrogates, and TakeText's encode with the same
    // handler turns them back into the same bytes.
    return Python().PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
}

bool TakeText(PyObject* object, std::string& text)
{
    // Bytes objects are taken as they are, with no decoding.
    if (PyBytes_Check(object)) {
        AssignWithoutNulBytes(text, object);
        return true;
    }
    if (!PyUnicode_Check(object))
        return false;
    PyObject* bytes = Python().PyUnicode_AsEncodedString(object, "utf-8", "surrogateescape");
    if (bytes == nullptr) {
        // A failed encode leaves an error pending, which is cleared so the caller's next call
        // starts clean.
        Python().PyErr_Clear();
        return false;
    }
    AssignWithoutNulBytes(text, bytes);
    DecRef(bytes);
    return true;
}

std::string SysPathText()
{
    PyObject* path = Python().PySys_GetObject("path"); // borrowed
    if (path == nullptr || !PyList_Check(path))
        return "";
    std::string text;
    // Entries that are not text are skipped, with no separator added.
    for (Py_ssize_t i = 0; i < Python().PyList_Size(path); ++i) {
        std::string entry;
        if (!TakeText(Python().PyList_GetItem(path, i), entry))
            continue;
        if (!text.empty())
            text += ":";
        text += entry;
    }
    return text;
}

void PrintPendingError()
{
    if (Python().PyErr_Occurred() == nullptr)
        return;
    if (Python().PyErr_ExceptionMatches(*Python().PyExc_SystemExit))
        Python().PyErr_Clear();
    else
        Python().PyErr_Print();
}

namespace {

// What the threading module knows of: its threads that still run, but for the
// interpreter's main thread and the foreign threads it only names (the bridge's own).
// A module that was never imported started none. Called with the lock held.
int ThreadsStartedThroughThreading()
{
    PyObject* modules = Python().PySys_GetObject("modules"); // borrowed
    // Both lookups return borrowed references. A module that was never imported gives 0.
    PyObject* threading = modules != nullptr ? Python().PyDict_GetItemString(modules, "threading") : nullptr;
    if (threading == nullptr)
        return 0;
    PyObject* enumerate = Python().PyObject_GetAttrString(threading, "enumerate");
    PyObject* mainThread = Python().PyObject_GetAttrString(threading, "main_thread");
    PyObject* foreignType = Python().PyObject_GetAttrString(threading, "_DummyThread");
    PyObject* threads = enumerate != nullptr ? Python().PyObject_CallObject(enumerate, nullptr) : nullptr;
    PyObject* main = mainThread != nullptr ? Python().PyObject_CallObject(mainThread, nullptr) : nullptr;
    int count = 0;
    // If any lookup failed, the size stays 0 and nothing is counted.
    const Py_ssize_t size = threads != nullptr && foreignType != nullptr ? Python().PyList_Size(threads) : 0;
    for (Py_ssize_t i = 0; i < size; ++i) {
        PyObject* thread = Python().PyList_GetItem(threads, i); // borrowed
        // PyObject_IsInstance returns -1 on error, and the test against 0 leaves such a thread
        // uncounted too.
        if (thread != nullptr && thread != main && Python().PyObject_IsInstance(thread, foreignType) == 0)
            ++count;
    }
    // Errors raised by the lookups are cleared, so the count leaves no error pending.
    if (Python().PyErr_Occurred() != nullptr)
        Python().PyErr_Clear();
    DecRef(main);
    DecRef(threads);
    DecRef(foreignType);
    DecRef(mainThread);
    DecRef(enumerate);
    return count;
}

} // namespace

void CallModuleFunction(PyObject* function, const std::string& first, const std::string& second,
                        TModuleCallResult& result, bool* returned)
{
    PyObject* firstText = MakeText(first);
    // The second text is only made after the first; secondMade is therefore also false when the
    // first failed.
    PyObject* secondText = firstText != nullptr ? MakeText(second) : nullptr;
    result.firstMade = firstText != nullptr;
    result.secondMade = secondText != nullptr;
    PyObject* arguments = result.firstMade && result.secondMade ? Python().PyTuple_New(2) : nullptr;
    PyObject* answer = nullptr;
    if (arguments != nullptr) {
        Python().PyTuple_SetItem(arguments, 0, firstText); // the tuple takes both texts over
        Python().PyTuple_SetItem(arguments, 1, secondText);
        // PyTuple_SetItem took the references, so nulling these keeps the DecRefs below from
        // releasing them a second time.
        firstText = secondText = nullptr;
        answer = Python().PyObject_CallObject(function, arguments);
        result.raised = answer == nullptr;
    }
    if (returned != nullptr)
        *returned = true;
    if (answer != nullptr)
        result.returnedText = TakeText(answer, result.answer);
    // The call's error is printed and cleared before the threading module is queried, so that
    // query does not start with an exception pending.
    PrintPendingError();
    result.threadsLeftRunning = ThreadsStartedThroughThreading();
    // Each pointer may be null here, and Py_DecRef accepts null.
    DecRef(answer);
    DecRef(firstText);
    DecRef(secondText);
    DecRef(arguments);
}

// The lock state is taken on construction and given back in the destructor, so holds on one thread
// nest in order.
GilHold::GilHold() : m_state(Python().PyGILState_Ensure()) {}

GilHold::~GilHold()
{
    Python().PyGILState_Release(m_state);
}

} // namespace InInterpreter
