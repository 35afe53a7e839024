#pragma once

// Python as the interpreter's own threads touch it: the library's calls, texts in and
// out, the interpreter's lock, and one call of a module function. Only the files of
// those threads (the start's thread, the call thread) include this header; the
// calling thread never enters the interpreter.
//
// Python.h, which this header includes, has to come before any other header.

#include "PythonLibrary.h"

#include <string>

#include "InterpreterHandles.h"

namespace InInterpreter {

// The library's calls, from the first start on; nothing calls into Python before.
const TPythonApi& Python();
bool ApiLoaded();
void SetApi(const TPythonApi* api);

void DecRef(PyObject* object);
// Releases the reference and nulls the pointer first.
void ClearRef(PyObject*& object);
// Text in and out of the interpreter is UTF-8; bytes that are not survive as
// surrogates, so nothing a script receives or returns is lost.
PyObject* MakeText(const std::string& text);
// False when the object is neither str nor bytes.
bool TakeText(PyObject* object, std::string& text);
// sys.path joined with ":".
std::string SysPathText();
// Prints a pending error where the scripts' errors go (the module's captured standard
// error), and clears it; a pending SystemExit is only cleared, since printing it would
// end the program.
void PrintPendingError();
// With the lock held: calls function(first, second). returned, when given, is set as
// soon as the function has returned, before anything that may run Python code again.
void CallModuleFunction(PyObject* function, const std::string& first, const std::string& second,
                        TModuleCallResult& result, bool* returned = nullptr);

// Holds the interpreter's lock for one piece of work on this thread.
class GilHold
{
public:
    GilHold();
    ~GilHold();
    GilHold(const GilHold&) = delete;
    GilHold& operator=(const GilHold&) = delete;

private:
    PyGILState_STATE m_state;
};

} // namespace InInterpreter
