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
    text.assign(Python().PyBytes_AsString(bytes), static_cast<size_t>(Python().PyBytes_Size(bytes)));
    std::erase(text, '\0');
}

} // namespace

const TPythonApi& Python()
{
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
    object = nullptr;
    DecRef(released);
}

PyObject* MakeText(const std::string& text)
{
    return Python().PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
}

bool TakeText(PyObject* object, std::string& text)
{
    if (PyBytes_Check(object)) {
        AssignWithoutNulBytes(text, object);
        return true;
    }
    if (!PyUnicode_Check(object))
        return false;
    PyObject* bytes = Python().PyUnicode_AsEncodedString(object, "utf-8", "surrogateescape");
    if (bytes == nullptr) {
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

void CallModuleFunction(PyObject* function, const std::string& first, const std::string& second,
                        TModuleCallResult& result, bool* returned)
{
    PyObject* firstText = MakeText(first);
    PyObject* secondText = firstText != nullptr ? MakeText(second) : nullptr;
    result.firstMade = firstText != nullptr;
    result.secondMade = secondText != nullptr;
    PyObject* arguments = result.firstMade && result.secondMade ? Python().PyTuple_New(2) : nullptr;
    PyObject* answer = nullptr;
    if (arguments != nullptr) {
        Python().PyTuple_SetItem(arguments, 0, firstText); // the tuple takes both texts over
        Python().PyTuple_SetItem(arguments, 1, secondText);
        firstText = secondText = nullptr;
        answer = Python().PyObject_CallObject(function, arguments);
        result.raised = answer == nullptr;
    }
    if (returned != nullptr)
        *returned = true;
    if (answer != nullptr)
        result.returnedText = TakeText(answer, result.answer);
    PrintPendingError();
    DecRef(answer);
    DecRef(firstText);
    DecRef(secondText);
    DecRef(arguments);
}

GilHold::GilHold() : m_state(Python().PyGILState_Ensure()) {}

GilHold::~GilHold()
{
    Python().PyGILState_Release(m_state);
}

} // namespace InInterpreter
